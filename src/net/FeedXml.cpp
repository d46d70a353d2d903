/*
 * Walks a feed forward, token by token, and resolves namespaces and base addresses itself. Read()
 * is the one place that advances the reader: it hands start tags to Enter() and end tags to
 * Leave(), which keep depth_ and the scope stack in step with the position, and it turns an error
 * or an exceeded limit into fault_. The public moving methods are loops over Read(); those that
 * consume a whole element compare depth_ with its value on entry. Nothing goes back, so a caller
 * takes an element's names and attributes first and its content after.
 */
#include "net/FeedXml.h"

#include "net/XmlDocument.h"

#include <array>

namespace lumivale {
namespace {

// Deeper nesting, or more namespace declarations and bases in force, is a fault of the
// document: each element looks its namespace up among those in force.
constexpr int kMaxDepth = 256;
constexpr std::size_t kMaxScopes = 128;

// The prefixes feeds use, for documents that forget to declare them.
struct TKnownPrefix {
    QLatin1StringView Prefix;
    QLatin1StringView Uri;
};
// Consulted only after the document's own declarations, so a feed that binds one of these prefixes
// to another URI gets its own.
constexpr std::array<TKnownPrefix, 8> kKnownPrefixes = {{
    {QLatin1StringView("dc"), QLatin1StringView("http://purl.org/dc/elements/1.1/")},
    {QLatin1StringView("dcterms"), QLatin1StringView("http://purl.org/dc/terms/")},
    {QLatin1StringView("content"), QLatin1StringView("http://purl.org/rss/1.0/modules/content/")},
    {QLatin1StringView("itunes"), QLatin1StringView("http://www.itunes.com/dtds/podcast-1.0.dtd")},
    {QLatin1StringView("media"), QLatin1StringView("http://search.yahoo.com/mrss/")},
    {QLatin1StringView("atom"), QLatin1StringView("http://www.w3.org/2005/Atom")},
    {QLatin1StringView("rdf"), QLatin1StringView("http://www.w3.org/1999/02/22-rdf-syntax-ns#")},
    {QLatin1StringView("xml"), QLatin1StringView("http://www.w3.org/XML/1998/namespace")},
}};

void AppendUtf8(std::string& out, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Going byte by byte suits UTF-8, where no byte of a multi-byte character equals one of these
// ASCII signs. A double quote is escaped only in an attribute, whose value it would end.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (attribute) {
                    out += "&quot;";
                    break;
                }
                [[fallthrough]];
            default:
                out += c;
        }
    }
}

QStringView LocalPart(QStringView qualified) {
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// The bytes are not copied: the caller's text must stay alive and unchanged while this object
// reads.
TFeedXml::TFeedXml(std::string_view utf8, std::string_view address)
    : bytes_(QByteArray::fromRawData(utf8.data(), static_cast<qsizetype>(utf8.size()))),
      reader_(bytes_) {
    // Namespaces are resolved here, so that an undeclared prefix is no fault.
    reader_.setNamespaceProcessing(false);
    if (!address.empty())
        documentBase_ = QUrl(QString::fromUtf8(address.data(), qsizetype(address.size())));
}

// Invalid is returned for a fault and also for a call after the root's end tag; only a fault sets
// fault_. depth_ is updated before the token is returned: at a start tag it counts the new
// element, at an end tag it is already the parent's.
QXmlStreamReader::TokenType TFeedXml::Read() {
    if (Failed() || rootEnded_) return QXmlStreamReader::Invalid;
    const auto token = reader_.readNext();
    if (token == QXmlStreamReader::DTD && HasInternalSubset(reader_)) {
        fault_ = "a document type declaration with an internal subset is not accepted";
        return QXmlStreamReader::Invalid;
    }
    if (reader_.hasError()) {
        fault_ = reader_.errorString().toStdString();
        // Failed() only tests for a non-empty text, so a fault must have one.
        if (fault_.empty()) fault_ = "the document is not well-formed";
        return QXmlStreamReader::Invalid;
    }
    if (token == QXmlStreamReader::StartElement) Enter();
    if (token == QXmlStreamReader::EndElement) Leave();
    // Tested once the whole start tag is taken in: depth 256 and 128 scopes pass, 257 or 129 are a
    // fault.
    if (depth_ > kMaxDepth || scopes_.size() > kMaxScopes) {
        fault_ = depth_ > kMaxDepth ? "the elements nest too deep"
                                    : "too many namespace declarations are in force";
        return QXmlStreamReader::Invalid;
    }
    return token;
}

// The depth is raised first, so that scopes pushed here carry the depth of the element declaring
// them. namespace_ is looked up last, because a declaration applies to its own tag too.
void TFeedXml::Enter() {
    ++depth_;
    for (const QXmlStreamAttribute& a : reader_.attributes()) {
        const QStringView name = a.qualifiedName();
        if (name == u"xmlns" || name.startsWith(u"xmlns:")) {
            TScope scope;
            scope.Depth = depth_;
            // "xmlns:dc" loses its first six characters and gives "dc"; a bare "xmlns" gives the
            // empty prefix, which NamespaceOf() looks for with an unprefixed name.
            scope.Prefix = name.size() > 5 ? name.mid(6).toString() : QString();
            scope.Uri = a.value().toString();
            scopes_.push_back(std::move(scope));
        } else if (name == u"xml:base") {
            TScope scope;
            scope.Depth = depth_;
            scope.IsBase = true;
            scope.Base = Base().resolved(QUrl(a.value().toString()));
            scopes_.push_back(std::move(scope));
        }
    }
    namespace_ = NamespaceOf(reader_.qualifiedName());
}

// depth_ is still that of the closing element here, so its own scopes go and its ancestors' stay.
// Lowering it first would drop the parent's too.
void TFeedXml::Leave() {
    while (!scopes_.empty() && scopes_.back().Depth >= depth_) scopes_.pop_back();
    if (--depth_ <= 0) rootEnded_ = true;
}

// Searches from the innermost scope outwards, so a redeclared prefix hides the outer one. An
// unprefixed name with no default namespace gives an empty string; an unknown prefix "foo" gives
// "urn:undeclared:foo", so its elements are not mistaken for unprefixed ones.
QString TFeedXml::NamespaceOf(QStringView qualifiedName) const {
    const qsizetype colon = qualifiedName.indexOf(u':');
    const QStringView prefix = colon < 0 ? QStringView() : qualifiedName.left(colon);
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
        if (!it->IsBase && QStringView(it->Prefix) == prefix) return it->Uri;
    if (prefix.isEmpty()) return {};
    for (const TKnownPrefix& known : kKnownPrefixes)
        if (prefix == known.Prefix) return known.Uri;
    return QStringLiteral("urn:undeclared:") + prefix.toString();
}

QUrl TFeedXml::Base() const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
        if (it->IsBase) return it->Base;
    return documentBase_;
}

// With a base path of "/feeds/news.xml", " a.mp3 " is trimmed and resolves to the path
// "/feeds/a.mp3". A blank link gives an empty string; with no base, or for a link that does not
// parse, the trimmed link comes back.
std::string TFeedXml::ResolveLink(const QUrl& base, std::string_view link) {
    const std::size_t first = link.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    link = link.substr(first, link.find_last_not_of(" \t\r\n") + 1 - first);
    const QUrl relative(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())));
    if (base.isEmpty() || !relative.isValid() || !relative.isRelative()) return std::string(link);
    return base.resolved(relative).toString().toStdString();
}

bool TFeedXml::NextStartElement() {
    for (;;) {
        const auto token = Read();
        if (token == QXmlStreamReader::StartElement) return true;
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            return false;
    }
}

// Stops at the first end tag it meets, so a returned child must be consumed (by its text,
// SkipElement() or its own loop down to false) before the next call. Otherwise the child's end tag
// is taken for the parent's.
bool TFeedXml::NextChildElement() {
    for (;;) {
        const auto token = Read();
        if (token == QXmlStreamReader::StartElement) return true;
        if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid ||
            token == QXmlStreamReader::EndDocument)
            return false;
    }
}

// To be called at the element's start tag. Once its end tag has been read, depth_ is already the
// parent's and the loop would run on to the parent's end.
void TFeedXml::SkipElement() {
    const int depth = depth_;
    for (;;) {
        const auto token = Read();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) return;
        if (token == QXmlStreamReader::EndElement && depth_ < depth) return;
    }
}

// Collects plain text and, if `markup` is set, switches to markup at the first child element;
// otherwise tags are passed over and their text runs together. After a fault `out` keeps what was
// read so far.
bool TFeedXml::ReadContent(std::string& out, bool markup) {
    const int depth = depth_;
    bool child = false;
    // Where the only element at the top of the content begins and ends inside `out`.
    std::size_t inner = 0, innerEnd = 0;
    // Just behind the latest start tag: if `out` still ends there when an end tag comes, the
    // element was empty.
    std::size_t startTagEnd = std::string::npos;
    int topElements = 0;
    bool topText = false, topDiv = false;
    for (;;) {
        const auto token = Read();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) break;
        if (token == QXmlStreamReader::Characters) {
            if (!child) {
                AppendUtf8(out, reader_.text());
                continue;
            }
            std::string text;
            AppendUtf8(text, reader_.text());
            if (depth_ == depth && !IsBlank(text)) topText = true;
            AppendEscaped(out, text, false);
        } else if (token == QXmlStreamReader::StartElement) {
            if (!markup) continue;
            if (!child) {
                // From here on the content is markup: the text so far becomes escaped text.
                std::string text;
                text.swap(out);
                topText = !IsBlank(text);
                AppendEscaped(out, text, false);
                child = true;
            }
            const QStringView local = LocalPart(reader_.qualifiedName());
            out += '<';
            AppendUtf8(out, local);
            for (const QXmlStreamAttribute& a : reader_.attributes()) {
                const QStringView name = a.qualifiedName();
                // Element prefixes are dropped, so their declarations are too; attributes keep
                // their names as written.
                if (name == u"xmlns" || name.startsWith(u"xmlns:")) continue;
                out += ' ';
                AppendUtf8(out, name);
                out += "=\"";
                std::string value;
                AppendUtf8(value, a.value());
                AppendEscaped(out, value, true);
                out += '"';
            }
            out += '>';
            startTagEnd = out.size();
            if (depth_ == depth + 1) {
                ++topElements;
                topDiv = local == u"div";
                inner = out.size();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth_ < depth) break;
            if (!child) continue;
            if (depth_ == depth) innerEnd = out.size();
            if (out.size() == startTagEnd) {
                // An empty element ("<br/>").
                out.insert(out.size() - 1, "/");
                if (depth_ == depth) inner = innerEnd = out.size();
                continue;
            }
            out += "</";
            AppendUtf8(out, LocalPart(reader_.qualifiedName()));
            out += '>';
        }
    }
    // The wrapper goes only when the div stands alone: a second top element or non-blank text
    // beside it keeps everything. If reading broke off inside the div, innerEnd is still 0, below
    // inner, and `out` stays whole.
    if (child && topElements == 1 && topDiv && !topText && innerEnd >= inner)
        out = out.substr(inner, innerEnd - inner);
    return child;
}

std::string TFeedXml::Text() {
    std::string out;
    ReadContent(out, false);
    return out;
}

std::string TFeedXml::TextOrMarkup() {
    std::string out;
    ReadContent(out, true);
    return out;
}

QStringView TFeedXml::LocalName() const {
    return LocalPart(reader_.qualifiedName());
}

QStringView TFeedXml::Attribute(QLatin1StringView name) const {
    return reader_.attributes().value(name);
}

bool TFeedXml::HasAttribute(QLatin1StringView name) const {
    return reader_.attributes().hasAttribute(name);
}

}  // namespace lumivale
