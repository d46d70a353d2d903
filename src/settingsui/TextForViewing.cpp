/*
 * Normalises a text and writes it through QSaveFile, so the old file stays in place until commit
 * succeeds; each failure goes through `fail`, which tolerates a null `error`.
 */
#include "settingsui/TextForViewing.h"

#include <QSaveFile>
#include <QString>
#include <system_error>

namespace lumivale {

bool WriteTextForViewing(const std::filesystem::path& folder, const std::string& name,
                         std::string_view utf8Text, std::string* error) {
    const auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());
    QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    // "a\r\nb" becomes "a\nb\n"; an empty text stays empty and gives an empty file.
    text.replace("\r\n", "\n");
    if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
    QSaveFile file(QString::fromStdString((folder / name).string()));
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString().toStdString());
    const QByteArray bytes = text.toUtf8();
    // A short write returns before commit, which leaves the previous file untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString().toStdString());
    return true;
}

}  // namespace lumivale
