/*
 * Turns the receipt rows of a bundle into the list a page shows, and a stored row back into a
 * document. vue() indexes the members, walks the receipts from the last to the first, has
 * decrire() make their texts, counts them and then filters. Each line it returns carries its row
 * and its member, which are what docRouvert() takes.
 */
#include "documents/archive_recus.h"

#include "engine/credits.h"

#include <QHash>

namespace {

// Keeps null apart from the empty text, so that recu::_ligneArchive() writes null back for a
// receipt without member or meeting.
std::optional<QString> texteOuRien(const Json &ligne, std::string_view cle)
{
    if (json::estNul(ligne, cle))
        return std::nullopt;
    return json::valeurTexte(ligne, cle);
}

std::optional<QString> nonVide(const QString &t)
{
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

archive_recus::LigneArchive decrire(const Json &ligne, const Json &membre)
{
    archive_recus::LigneArchive l;
    l.ligne = ligne;
    l.membre = membre;
    l.titre = json::texte(ligne, "titre", QStringLiteral("Reçu"));
    l.membreTexte = membre.is_object()
        ? json::valeurTexte(membre, "numero") + QStringLiteral(". ") + json::texte(membre, "nom_complet")
        : QStringLiteral("Membre");
    const QString cree = json::texte(ligne, "cree_le");
    // The first ten characters are the day: "2025-03-07T10:20:00Z" gives "2025-03-07", shown as
    // 07/03/2025.
    l.date = credits::dateFr(cree.left(10)); // "—" when shorter
    l.envoye = !json::estNul(ligne, "envoye_le");
    const QString canal = json::valeurTexte(ligne, "canal");
    // The sending date decides; a channel on a row without one is not shown.
    l.envoi = !l.envoye   ? QStringLiteral("Pas encore envoyé")
        : canal.isEmpty() ? QStringLiteral("Envoyé")
                          : QStringLiteral("Envoyé (") + canal + QLatin1Char(')');
    return l;
}

} // namespace

archive_recus::Vue archive_recus::vue(const Json &bundle, bool nonEnvoyesSeuls, const QString &recherche)
{
    // Built once, so that a receipt finds its member without a scan. Of two members with the same
    // id, the later one stays.
    QHash<QString, Json> membres;
    for (const Json &m : json::liste(bundle, "m"))
        membres.insert(json::valeurTexte(m, "id"), m);
    const Json rec = json::liste(bundle, "rec");
    const QString cherche = recherche.trimmed().toLower();
    Vue v;
    // Nothing is sorted here: newest first rests on the bundle listing its receipts oldest first.
    for (auto it = rec.rbegin(); it != rec.rend(); ++it) {
        const Json &ligne = *it;
        const QString membreId = json::valeurTexte(ligne, "membre_id");
        // An unknown id gives a null Json as well, which decrire() shows as "Membre".
        const Json membre = membreId.isEmpty() ? Json() : membres.value(membreId);
        const LigneArchive l = decrire(ligne, membre);
        // Counted before the filters, so the chips do not move with them: of 10 receipts, 3 of
        // them unsent, a search that finds one still gives 10 and 3.
        ++v.tous;
        if (!l.envoye)
            ++v.nonEnvoyes;
        if (nonEnvoyesSeuls && l.envoye)
            continue;
        if (!cherche.isEmpty()) {
            const bool parNom = membre.is_object() && json::texte(membre, "nom_complet").toLower().contains(cherche);
            if (!parNom && !json::texte(ligne, "titre").toLower().contains(cherche))
                continue;
        }
        v.lignes << l;
    }
    return v;
}

DocNuvra archive_recus::docRouvert(const Json &org, const Json &ligne, const Json &membre)
{
    const QString id = json::valeurTexte(ligne, "id");
    const QString contenu = json::texte(ligne, "contenu");
    const bool connu = membre.is_object();
    // The stored id is set, so archiving again reuses it instead of deriving one from the key. The
    // stored text is set too, so it is not rendered afresh, which would put the organisation's
    // name and the closing line around it a second time. Splitting keeps blank lines as empty
    // notes.
    return DocNuvra{
        .titre = json::texte(ligne, "titre", QStringLiteral("Reçu")),
        .sousTitre = QString(),
        .orgNom = json::texte(org, "nom"),
        .fichier = recu::nomFichier(json::texte(ligne, "reference", QStringLiteral("RECU"))),
        .blocs = {BlocDoc{.notes = contenu.split(QLatin1Char('\n'))}},
        .telephone = connu ? nonVide(json::texte(membre, "telephone").trimmed()) : std::nullopt,
        .email = connu ? nonVide(json::texte(membre, "email").trimmed()) : std::nullopt,
        .estRecu = true,
        .avecExcel = false,
        .archive = ArchiveInfo{.orgId = json::texte(org, "id"),
            .type = json::texte(ligne, "type", QStringLiteral("recu")),
            .cle = id,
            .membreId = texteOuRien(ligne, "membre_id"),
            .reunionId = texteOuRien(ligne, "reunion_id"),
            .id = id,
            .contenu = contenu},
    };
}
