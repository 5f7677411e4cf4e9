/*
 * Builds the sentences, history rows and dates of the closing tab from the values passed in,
 * keeping no state between calls. premierJour turns the current closing date into the first day
 * still open, and refusCloture and jourPropose both start from that day, so it is worked out
 * before them. Once a closing or reopening has been answered, the two annonce functions compare
 * the day asked for with the one the books then show. 1 January 2015 is the floor for the first
 * open day and for the day a reopening may keep.
 */
#include "cash/cloture_periode.h"

#include "base/extrait.h"
#include "core/attente_appareil.h"
#include "core/operations.h"
#include "engine/credits.h"

#include <algorithm>

namespace cloture_periode {

namespace {

QString jourFr(const QDate &d)
{
    return credits::dateFr(credits::jour(d));
}

} // namespace

QString enTete(const std::optional<QDate> &cloture)
{
    if (!cloture)
        return QStringLiteral("Aucune période clôturée");
    return QStringLiteral("Clôturé jusqu'au ") + jourFr(*cloture) + QStringLiteral(" inclus");
}

QList<LigneHistorique> historique(const Json &clot, const Json &noms)
{
    // The sort moves pointers into clot instead of copying rows. Anything but an array leaves the
    // list empty, hence an empty history.
    QList<const Json *> rangs;
    if (clot.is_array())
        for (const Json &r : clot)
            rangs << &r;
    // "le" is compared as text, which follows time as long as the values are written year first.
    // Rows with the same "le" keep the order they came in.
    std::stable_sort(rangs.begin(), rangs.end(),
        [](const Json *a, const Json *b) { return json::valeurTexte(*a, "le") > json::valeurTexte(*b, "le"); });
    QList<LigneHistorique> l;
    for (const Json *r : rangs) {
        LigneHistorique h;
        h.cloture = json::valeurTexte(*r, "action") == u"cloture";
        // A jusqu_au starting with 1900 stands for a reopening that keeps nothing closed, so it
        // gets its own title instead of being shown as a date.
        const QString jusquAu = json::valeurTexte(*r, "jusqu_au");
        if (h.cloture)
            h.titre = QStringLiteral("Clôture jusqu'au ") + credits::dateFr(jusquAu);
        else if (jusquAu.startsWith(QLatin1String("1900")))
            h.titre = QStringLiteral("Réouverture complète");
        else
            h.titre = QStringLiteral("Réouverture : clôture ramenée au ") + credits::dateFr(jusquAu);
        const QString par = json::valeurTexte(*r, "par");
        h.sousTitre = credits::dateFr(json::valeurTexte(*r, "le")) + QStringLiteral(" · ")
            + extrait::pourListe(noms.is_object() ? json::valeurTexte(noms, u8(par)) : QString());
        if (const QString motif = json::valeurTexte(*r, "motif"); !motif.isEmpty()) {
            h.sousTitre += QStringLiteral(" · ") + extrait::pourListe(motif);
            if (extrait::estCoupe(motif))
                h.motif = motif;
        }
        l << h;
    }
    return l;
}

QDate premierJour(const std::optional<QDate> &cloture)
{
    return cloture ? cloture->addDays(1) : QDate(2015, 1, 1);
}

std::optional<QString> refusCloture(const QStringList &enAttente, const QDate &premier, const QDate &aujourdhui)
{
    // Waiting operations are looked at first, so they are what the user reads even when everything
    // is also closed already.
    if (!enAttente.isEmpty()) {
        // The kinds in the queue's usual order of types, then any this
        // version does not know, in their order.
        QStringList codes;
        for (const operations::Type &t : operations::types())
            codes << QString::fromLatin1(t.code);
        // Each unknown code is added once, so the counts by kind add up to enAttente.size().
        for (const QString &c : enAttente)
            if (!codes.contains(c))
                codes << c;
        QStringList sortes;
        for (const QString &c : codes)
            if (const qsizetype n = enAttente.count(c); n > 0)
                sortes << QString::number(n) + u' ' + operations::nomType(c, n);
        return QString::number(enAttente.size())
            + QStringLiteral(
                " opération(s) du téléphone ne sont pas encore envoyées. Connecte-toi et attends leur envoi avant de "
                "clôturer. En attente : ")
            + sortes.join(QStringLiteral(", ")) + u'.';
    }
    if (premier > aujourdhui)
        return QStringLiteral("Tout est déjà clôturé jusqu'à aujourd'hui.");
    return std::nullopt;
}

QDate jourPropose(const QDate &premier, const QDate &aujourdhui)
{
    // On 15 March 2025 this is 1 March less a day, 28 February. If February is already closed,
    // premier is 1 March and today is proposed instead.
    const QDate finMoisPasse = QDate(aujourdhui.year(), aujourdhui.month(), 1).addDays(-1);
    return finMoisPasse < premier ? aujourdhui : finMoisPasse;
}

std::optional<QDate> dernierJourGarde(const QDate &cloture)
{
    // For a closing on 2 January 2015 the eve is 1 January, which can stay closed; for one on 1
    // January it is 31 December 2014, below the floor, so none.
    const QDate veille = cloture.addDays(-1);
    if (veille < QDate(2015, 1, 1))
        return std::nullopt;
    return veille;
}

QString annonceCloture(const QDate &demandee, const std::optional<QDate> &affichee)
{
    if (affichee && *affichee == demandee)
        return QStringLiteral("Période clôturée jusqu'au ") + jourFr(demandee) + QLatin1Char('.');
    // Closed further by another closing meanwhile: what holds now.
    if (affichee && *affichee > demandee)
        return QStringLiteral("Les comptes sont clôturés jusqu'au ") + jourFr(*affichee) + QLatin1Char('.');
    return QStringLiteral("La clôture jusqu'au ") + jourFr(demandee)
        + (affichee ? QStringLiteral(" n'apparaît pas dans les comptes : ils restent clôturés jusqu'au ")
                    + jourFr(*affichee) + QLatin1Char('.')
                    : QStringLiteral(" n'apparaît pas dans les comptes : aucune période n'est clôturée."))
        + QStringLiteral(" Actualise, puis clôture à nouveau si besoin.");
}

// Asked to keep 31 January closed, books showing 31 January or 31 December count as reopened,
// while 28 February means the request did not take. When garde is none, a closing date still shown
// is a failure.
QString annonceReouverture(const std::optional<QDate> &garde, const std::optional<QDate> &affichee)
{
    // Open as far as asked, or further.
    if (!affichee || (garde && *affichee <= *garde))
        return QStringLiteral("Période rouverte.");
    return QStringLiteral("La réouverture n'apparaît pas dans les comptes : ils restent clôturés jusqu'au ")
        + jourFr(*affichee) + QStringLiteral(". Actualise, puis rouvre à nouveau si besoin.");
}

bool motifValide(const QString &motif)
{
    return motif.trimmed().size() >= 5;
}

} // namespace cloture_periode
