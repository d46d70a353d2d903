#pragma once
// Reading XML that came from a server: no document type declaration is accepted, so nothing
// from a DTD (external entities, entity definitions that expand without end) is ever used.
#include <QXmlStreamReader>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivale {

// A document that is not well-formed, carries a DOCTYPE, or is not of the expected kind.
class TXmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A stream reader over bytes that must outlive it.
class TSafeXmlReader {
  public:
    explicit TSafeXmlReader(std::string_view document);

    // Moves to the next start element of the document (the root first), refusing a DTD;
    // false at the end of the document. Throws TXmlError.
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
    // Throws when the reader met an error or a DTD.
    void ThrowOnError();
    QXmlStreamReader& Reader() { return reader_; }

  private:
    QByteArray bytes_;
    QXmlStreamReader reader_;
};

}  // namespace lumivale
