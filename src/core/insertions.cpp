/*
 * Writes rows straight to the server and judges each against the data contract first. inserer()
 * turns away a table outside tables(), then a row without an id, then whatever exiger() refuses,
 * and only after that builds its request. modifier() relies on exiger() alone.
 */
#include "core/insertions.h"

#include "base/contrat_donnees.h"
#include "base/erreurs.h"
#include "platform/db.h"

namespace insertions {

void exiger(const QString &table, const Json &ligne, bool changement)
{
    const std::string nom = table.toStdString();
    if (!contrat::table(nom))
        return;
    // An empty object in place of null is what makes refusLigne() judge a change rather than a
    // whole row.
    static const Json aucune = Json::object();
    if (const std::optional<QString> refus = contrat::refusLigne(nom, ligne, changement ? &aucune : nullptr))
        throw ErreurBackend(*refus, QStringLiteral("P0001"));
}

QCoro::Task<Json> modifier(QString table, Json champs, QString id)
{
    exiger(table, champs, true);
    auto t = appli::db().table(table).update(champs).eq(QStringLiteral("id"), u8(id)).executer();
    co_return co_await std::move(t);
}

const QStringList &tables()
{
    static const QStringList t = {QStringLiteral("roles_org"), QStringLiteral("bailleurs"),
        QStringLiteral("partages_bailleur"), QStringLiteral("avis_testeurs"), QStringLiteral("objectifs_epargne"),
        QStringLiteral("decisions")};
    return t;
}

QCoro::Task<Json> inserer(QString table, Json ligne, QString colonnes, int delaiMs)
{
    if (!tables().contains(table))
        throw Erreur(QStringLiteral("Insertion directe non prévue dans la table %1.").arg(table));
    // A row that is no object ends as a null id, refused below like a number or an empty text.
    const Json id = ligne.is_object() ? ligne.value("id", Json()) : Json();
    if (!id.is_string() || id.get_ref<const std::string &>().empty())
        throw Erreur(QStringLiteral("Identifiant manquant : la ligne doit porter son identifiant."));
    exiger(table, ligne);
    Requete ecriture = appli::db().table(table).upsert(ligne, Requete::Doublons::Ignorer);
    if (!colonnes.isEmpty())
        ecriture.select(colonnes);
    if (delaiMs > 0)
        ecriture.delaiTransfert(delaiMs);
    auto t = ecriture.executer();
    const Json ecrites = co_await std::move(t);
    // With colonnes, a written row ends the work here; an empty answer goes on to the read by id.
    if (colonnes.isEmpty() || (ecrites.is_array() && !ecrites.empty()))
        co_return colonnes.isEmpty() ? Json::array() : ecrites;
    // Already there: the row a lost answer left, given as it stands.
    Requete lecture = appli::db().table(table).select(colonnes).eq(QStringLiteral("id"), id);
    // Each request has its own time-out: the read does not inherit the write's.
    if (delaiMs > 0)
        lecture.delaiTransfert(delaiMs);
    auto l = lecture.executer();
    co_return co_await std::move(l);
}

} // namespace insertions
