/*
 * Walks an XML document forward, token by token, and turns parser errors and refused declarations
 * into TXmlError. The moving methods end in ThrowOnError, while the attribute getters only look at
 * the element the reader stands on, so they have to be called before moving on.
 */
#include "net/XmlDocument.h"

namespace lumivale {

bool HasInternalSubset(const QXmlStreamReader& reader) {
    if (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty())
        return true;
    // A "[" outside the quoted public and system identifiers opens the subset.
    QChar quote;
    // A null quote means outside an identifier. Only the character that opened it closes it, so
    // the bracket in "it's [x]" is passed over.
    for (const QChar c : reader.text()) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            return true;
        }
    }
    return false;
}

// fromRawData wraps the caller's bytes without copying them.
TSafeXmlReader::TSafeXmlReader(std::string_view document)
    : bytes_(QByteArray::fromRawData(document.data(), static_cast<qsizetype>(document.size()))),
      reader_(bytes_) {
    // Entity references are reported, never resolved from outside the document.
    reader_.setNamespaceProcessing(true);
}

void TSafeXmlReader::ThrowOnError() {
    // The declaration can be examined only while it is the current token, which is why
    // NextStartElement checks after each readNext.
    if (reader_.tokenType() == QXmlStreamReader::DTD && HasInternalSubset(reader_))
        throw TXmlError("a document type declaration with an internal subset is not accepted");
    if (reader_.hasError()) throw TXmlError(reader_.errorString().toStdString());
}

bool TSafeXmlReader::NextStartElement() {
    while (!reader_.atEnd()) {
        const auto token = reader_.readNext();
        ThrowOnError();
        if (token == QXmlStreamReader::StartElement) return true;
    }
    ThrowOnError();
    return false;
}

bool TSafeXmlReader::NextChildElement() {
    const bool found = reader_.readNextStartElement();
    ThrowOnError();
    return found;
}

std::string TSafeXmlReader::ElementText() {
    // Without IncludeChildElements, a child element inside the text would be an error.
    const QString text = reader_.readElementText(QXmlStreamReader::IncludeChildElements);
    ThrowOnError();
    return text.toStdString();
}

std::string TSafeXmlReader::Attribute(std::string_view name) const {
    return reader_.attributes()
        .value(QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())))
        .toString()
        .toStdString();
}

bool TSafeXmlReader::HasAttribute(std::string_view name) const {
    return reader_.attributes().hasAttribute(
        QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace lumivale
