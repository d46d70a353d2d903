#pragma once
// Reading XML that came from a server: a document type declaration with an internal subset is
// refused, so nothing from a DTD (external entities, entity definitions that expand without end)
// is ever used. One without (a public feed format's "<!DOCTYPE rss PUBLIC ...>") defines nothing
// and its external part is never fetched: it is passed over.
#include <QXmlStreamReader>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivale {

// A document that is not well-formed, declares entities, or is not of the expected kind.
class TXmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A stream reader over bytes that must outlive it.
// Whether the document type declaration the reader stands on has an internal subset (the part
// in brackets, where entities and notations are declared).
bool HasInternalSubset(const QXmlStreamReader& reader);

class TSafeXmlReader {
  public:
    explicit TSafeXmlReader(std::string_view document);

    // Moves to the next start element of the document (the root first), refusing an internal
    // subset; false at the end of the document. Throws TXmlError.
    bool NextStartElement();
    // The next child element of the current element; false at its end tag. Throws TXmlError.
    bool NextChildElement();
    // The text of the current element with the text of its children; moves to its end.
    std::string ElementText();
    std::string Attribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;
    // The local name of the current element (without its namespace prefix).
    std::string LocalName() const { return reader_.name().toString().toStdString(); }
    void SkipElement() { reader_.skipCurrentElement(); }
    // Throws when the reader met an error or an internal subset.
    void ThrowOnError();
    QXmlStreamReader& Reader() { return reader_; }

  private:
    QByteArray bytes_;
    QXmlStreamReader reader_;
};

}  // namespace lumivale
