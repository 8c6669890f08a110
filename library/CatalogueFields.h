#pragma once
// Small helpers shared by the catalogue and the datafile: texts bound to and read from statements.
#include "platform/db/Database.h"

#include <QString>

#include <optional>
#include <string_view>

namespace library::fields {

// Binds a text; an absent or empty text is bound as Null, so that no field is stored as "".
inline void bindText(platform::Statement& statement, int index, const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        statement.bindNull(index);
        return;
    }
    const QByteArray bytes = text->toUtf8();
    statement.bind(index, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

inline std::optional<QString> optionalText(const platform::Statement& statement, std::string_view field)
{
    const std::optional<std::string> text = statement.optionalText(field);
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace library::fields
