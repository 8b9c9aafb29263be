#include "core/admin/ListBlock.h"

#include "core/db/TUniConnection.h"

namespace {

// The keys a block made, as "12,13": the attachment's own, so no other caller's mix in.
const QString kKept = QStringLiteral("'USER_SESSION', 'ORVIX_MAKER_KEYS'");

} // namespace

void ListBlock::input(const QString &name, const QString &type, const QVariant &value)
{
    m_inputs << name + QLatin1Char(' ') + type + QStringLiteral(" = ?");
    m_binds << value;
}

QStringList ListBlock::integers(const QString &prefix, const QList<int> &values)
{
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        names << prefix + QString::number(i + 1);
        input(names.last(), QStringLiteral("INTEGER"), values.at(i));
    }
    return names;
}

void ListBlock::variable(const QString &declaration)
{
    m_variables << QStringLiteral("DECLARE ") + declaration + QLatin1Char(';');
}

void ListBlock::statement(const QString &text)
{
    m_statements << text;
}

void ListBlock::keep(const QString &variable)
{
    m_keeps = true;
    m_statements << QStringLiteral("RDB$SET_CONTEXT(%1, COALESCE(RDB$GET_CONTEXT(%1) || ',', '') "
                                   "|| :%2);")
                        .arg(kKept, variable);
}

QString ListBlock::sql() const
{
    QString sql = QStringLiteral("EXECUTE BLOCK");
    if (!m_inputs.isEmpty())
        sql += QStringLiteral(" (") + m_inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += QStringLiteral(" AS ") + m_variables.join(QLatin1Char(' ')) + QStringLiteral(" BEGIN ");
    if (m_keeps)
        sql += QStringLiteral("RDB$SET_CONTEXT(%1, NULL); ").arg(kKept);
    return sql + m_statements.join(QLatin1Char(' ')) + QStringLiteral(" END");
}

QList<int> ListBlock::Run(TUniConnection &data) const
{
    data.exec(sql(), m_binds);
    if (!m_keeps)
        return {};
    RowSet row = data.select(
        QStringLiteral("SELECT RDB$GET_CONTEXT(%1) AS KEPT FROM RDB$DATABASE").arg(kKept));
    QList<int> keys;
    const QStringList texts = row.asString(QStringLiteral("KEPT")).split(QLatin1Char(','));
    for (const QString &text : texts)
        keys << text.toInt();
    return keys;
}

QString ListBlock::Refs(const QStringList &names)
{
    QStringList refs;
    for (const QString &name : names)
        refs << QLatin1Char(':') + name;
    return refs.join(QStringLiteral(", "));
}
