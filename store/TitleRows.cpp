#include "TitleRows.h"

#include "CatalogueDatabase.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"

QString procedureSafe(const QString& text, bool* changed)
{
    QString out;
    out.reserve(text.size());
    bool replaced = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // QString holds UTF-16, where a four-byte UTF-8 character is a surrogate pair. Both halves
        // are consumed together, so the pair yields one U+FFFD; a lone surrogate yields one too.
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            out += QChar(QChar::ReplacementCharacter);
            replaced = true;
        } else {
            out += c;
        }
    }
    if (changed)
        *changed = replaced;
    return out;
}

int32_t createTitle(CatalogueQuery& q, const QString& name)
{
    q.setSql(QStringLiteral("select * from INSERT_IN_ALL_FILMS(:VNAME_U)"));
    // The changed flag is not asked for here, so a caller that needs the full name must find out
    // itself whether to write it afterwards.
    q.bind(0, procedureSafe(name));
    q.open();
    if (q.eof())
        throw EEmptyResult(formatTxt(TextId::ErrAddFilm, QStringLiteral("1")));
    const int32_t id = q.field(QStringLiteral("INSERT_CODE")).toInt();
    q.close();
    return id;
}
