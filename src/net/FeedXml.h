#pragma once
// The XML reader of the feed parser over repaired UTF-8 text: elements in document order with
// their namespace (the prefixes feeds use without declaring them are known by their usual
// names), the xml:base in force, their text or their markup. A fault of the document (a DOCTYPE
// with an internal subset, a tag that does not match, an end too early) ends the reading: every
// call after it returns false or nothing, and Fault() tells what it was. Nothing is ever loaded
// from outside the text.
#include <QUrl>
#include <QXmlStreamReader>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

class TFeedXml {
  public:
    // `address` is the feed's own address, the base of relative links (may be empty).
    TFeedXml(std::string_view utf8, std::string_view address);

    // The next start element of the document, the root first; false at the end of the root
    // element (what follows it is not read) or at a fault.
    bool NextStartElement();
    // The next child element of the current element; false at its end tag or at a fault.
    bool NextChildElement();
    // Moves to the end tag of the current element.
    void SkipElement();
    // The text of the current element, with its children's text; moves to its end tag.
    std::string Text();
    // Text() when the current element has no child element, else its content as markup: text
    // (with "&", "<" and ">" escaped) and child elements as tags without namespace prefixes,
    // where a content that is one "div" element gives what is inside the div. Moves to its end.
    std::string TextOrMarkup();

    // The current element's local name and its namespace.
    QStringView LocalName() const;
    const QString& Namespace() const { return namespace_; }
    // An attribute by its name as written ("href", "xml:base"); empty when missing.
    QStringView Attribute(QLatin1StringView name) const;
    bool HasAttribute(QLatin1StringView name) const;
    // The base of relative links in the current element: its xml:base, resolved against those
    // of its ancestors and the feed's address.
    QUrl Base() const;
    // `link` resolved against `base`; an absolute link stays as written.
    static std::string ResolveLink(const QUrl& base, std::string_view link);

    bool Failed() const { return !fault_.empty(); }
    const std::string& Fault() const { return fault_; }

  private:
    QXmlStreamReader::TokenType Read();
    void Enter();
    void Leave();
    QString NamespaceOf(QStringView qualifiedName) const;
    // Reads the rest of the current element: its text, its markup, or both.
    // Reads the rest of the current element: its text, or its markup once a child element
    // appears (when `markup` is set); true when it had a child element.
    bool ReadContent(std::string& out, bool markup);

    // A namespace declaration or an xml:base, in force until the end of its element.
    struct TScope {
        int Depth = 0;
        bool IsBase = false;
        QString Prefix;
        QString Uri;
        QUrl Base;
    };

    QByteArray bytes_;
    QXmlStreamReader reader_;
    std::vector<TScope> scopes_;
    QUrl documentBase_;
    QString namespace_;
    int depth_ = 0;
    bool rootEnded_ = false;
    std::string fault_;
};

}  // namespace lumivale
