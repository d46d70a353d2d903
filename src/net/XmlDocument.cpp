#include "net/XmlDocument.h"

namespace lumivale {

TSafeXmlReader::TSafeXmlReader(std::string_view document)
    : bytes_(QByteArray::fromRawData(document.data(), static_cast<qsizetype>(document.size()))),
      reader_(bytes_) {
    // Entity references are reported, never resolved from outside the document.
    reader_.setNamespaceProcessing(true);
}

void TSafeXmlReader::ThrowOnError() {
    if (reader_.tokenType() == QXmlStreamReader::DTD)
        throw TXmlError("a document type declaration is not accepted");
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
