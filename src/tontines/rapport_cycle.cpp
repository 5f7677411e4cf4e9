/*
 * Turns the computed state of a tontine cycle into French text, as a short list of figures for a
 * card and as a full document of titled blocks. Both functions only read the EtatTontine they are
 * given. Each first settles the day of the report, since arrears depend on it, then formats the
 * state's totals through the same helpers, so card and document write an amount alike. Late and
 * served members appear only when there are some.
 */
#include "tontines/rapport_cycle.h"

#include "engine/credits.h"

namespace tontine {

namespace {

// The amount goes through credits::sansResidu before it is formatted, with 2 decimals whatever the
// currency.
QString deuxRapport(double x)
{
    return credits::fmtd(credits::sansResidu(x), 2);
}

QString avecDeviseRapport(double x, const QString &devise)
{
    return deuxRapport(x) + QLatin1Char(' ') + devise;
}

// The day is computed from the cycle's start date and frequency, so a tour without a row has one
// too.
QString datePrevueFr(const EtatTontine &etat, int numero)
{
    return credits::dateFr(credits::jour(etat.datePrevue(numero)));
}

double somme(const QList<QPair<QString, double>> &l)
{
    double s = 0;
    for (const auto &p : l)
        s += p.second;
    return s;
}

} // namespace

QList<LigneRapport> lignesRapport(const EtatTontine &etat, const QHash<QString, QString> &noms, const QDate &aujourdhui)
{
    // The default argument is an invalid QDate, which stands for today. It must be replaced before
    // the call to arrieres, which would find nobody late on an invalid day.
    const QDate jour = aujourdhui.isValid() ? aujourdhui : credits::aujourdhui();
    const QString devise = etat.devise();
    QList<LigneRapport> r{{QStringLiteral("Attendu sur le cycle"), avecDeviseRapport(etat.attenduTotal(), devise)},
        {QStringLiteral("Encaissé"), avecDeviseRapport(etat.encaisse(), devise)},
        {QStringLiteral("Distribué"), avecDeviseRapport(etat.distribue(), devise)},
        {QStringLiteral("Solde de la caisse"), avecDeviseRapport(etat.soldeCaisse(), devise)}};
    if (const TourTontine *t = etat.enCours())
        r << LigneRapport{QStringLiteral("Prochain tour"),
            QStringLiteral("n° ") + QString::number(t->numero) + QStringLiteral(" · ") + datePrevueFr(etat, t->numero)};
    // In a draw, priority or auction cycle nobody is known until the tour's row names someone; the
    // line is then left out.
    if (const std::optional<QString> b = etat.prochainBeneficiaire())
        r << LigneRapport{QStringLiteral("Prochain bénéficiaire"), noms.value(*b)};
    // One entry per member, already summed over the tours, so the size is the number of late
    // members: debts of 50 and 25 show 2 and a total of 75.
    const auto arrieres = etat.arrieres(jour);
    if (!arrieres.isEmpty())
        r << LigneRapport{QStringLiteral("Membres en retard"),
            QString::number(arrieres.size()) + QStringLiteral(" · ") + avecDeviseRapport(somme(arrieres), devise),
            true};
    // This sum covers all the tours not paid out, so it can overlap the arrears above on the
    // current tour; adding the two would count that part twice.
    const auto obligations = etat.obligationsServis();
    if (!obligations.isEmpty())
        r << LigneRapport{
            QStringLiteral("Déjà servis, encore à cotiser"), avecDeviseRapport(somme(obligations), devise)};
    return r;
}

DocNuvra rapportCycle(
    const Json &org, const EtatTontine &etat, const QHash<QString, QString> &noms, const QDate &aujourdhui)
{
    const QDate jour = aujourdhui.isValid() ? aujourdhui : credits::aujourdhui();
    const QString devise = etat.devise();
    const QString nom = json::valeurTexte(etat.tontine, "nom");
    const QString statut = json::valeurTexte(etat.tontine, "statut");
    // A member missing from noms is shown by id, so that a debt can still be traced to someone.
    const auto nomOuId = [&noms](const QString &id) {
        const auto it = noms.constFind(id);
        return it == noms.constEnd() ? id : *it;
    };

    BlocDoc general;
    general.titre = QStringLiteral("État général");
    // A status other than the two tested, an empty one included, reads as suspended. Members count
    // once and hands as often as they were taken: participants A, B, A give "2 / 3".
    general.lignes << LigneDoc{QStringLiteral("Statut"),
        statut == QLatin1String("terminee")     ? QStringLiteral("Terminée")
            : statut == QLatin1String("active") ? QStringLiteral("Active")
                                                : QStringLiteral("Suspendue"),
        true}
                   << LigneDoc{QStringLiteral("Membres / mains"),
                          QString::number(etat.membres().size()) + QStringLiteral(" / ")
                              + QString::number(etat.participants().size())}
                   << LigneDoc{QStringLiteral("Tours versés"),
                          QString::number(etat.toursVerses()) + QStringLiteral(" sur ")
                              + QString::number(etat.tours.size())}
                   << LigneDoc{QStringLiteral("Cotisations attendues (cycle)"),
                          avecDeviseRapport(etat.attenduParTour() * etat.tours.size(), devise)}
                   << LigneDoc{QStringLiteral("Cotisations encaissées"), avecDeviseRapport(etat.encaisse(), devise)}
                   << LigneDoc{QStringLiteral("Montant distribué"), avecDeviseRapport(etat.distribue(), devise)}
                   << LigneDoc{QStringLiteral("Solde de la caisse de la tontine"),
                          avecDeviseRapport(etat.encaisse() - etat.distribue(), devise), true};
    if (const TourTontine *t = etat.enCours())
        general.lignes << LigneDoc{QStringLiteral("Prochain tour"),
            QStringLiteral("n° ") + QString::number(t->numero) + QStringLiteral(" · ") + datePrevueFr(etat, t->numero)};
    if (const std::optional<QString> b = etat.prochainBeneficiaire())
        general.lignes << LigneDoc{QStringLiteral("Prochain bénéficiaire"), noms.value(*b)};

    BlocDoc beneficiaires;
    beneficiaires.titre = QStringLiteral("Bénéficiaires");
    beneficiaires.entetes = {
        QStringLiteral("Tour"), QStringLiteral("Date prévue"), QStringLiteral("Bénéficiaire"), QStringLiteral("Remis")};
    // One row per tour, paid or not: the dash marks a tour without a beneficiary, and the last
    // cell stays empty until the payout.
    for (const TourTontine &t : etat.tours)
        beneficiaires.rangees << QStringList{QString::number(t.numero), datePrevueFr(etat, t.numero),
            t.beneficiaireId ? noms.value(*t.beneficiaireId) : QStringLiteral("—"),
            t.verse ? deuxRapport(t.montantVerse) : QString()};

    // The list takes copies, so both blocks must be complete here; lines added to them later would
    // not reach the document.
    QList<BlocDoc> blocs{general, beneficiaires};
    const QString code = json::valeurTexte(etat.tontine, "devise_code");
    if (const auto arrieres = etat.arrieres(jour); !arrieres.isEmpty()) {
        BlocDoc b;
        b.titre = QStringLiteral("Membres en retard");
        for (const auto &[membre, montant] : arrieres)
            b.lignes << LigneDoc{nomOuId(membre), deuxRapport(montant) + QLatin1Char(' ') + code, false, true};
        blocs << b;
    }
    if (const auto obligations = etat.obligationsServis(); !obligations.isEmpty()) {
        BlocDoc b;
        b.titre = QStringLiteral("Obligations des membres déjà servis");
        for (const auto &[membre, montant] : obligations)
            b.lignes << LigneDoc{
                nomOuId(membre), deuxRapport(montant) + QLatin1Char(' ') + code + QStringLiteral(" à cotiser")};
        blocs << b;
    }
    BlocDoc note;
    note.notes << QStringLiteral(
        "Chaque cotisation et chaque versement est enregistré ; le serveur refuse les doubles versements.");
    blocs << note;

    // The file name carries the day as year-month-day, so that reports of one cycle sort by date.
    // The fields follow their declaration order in DocNuvra, as designated initialisers require.
    return DocNuvra{
        .titre = QStringLiteral("Rapport du cycle de tontine"),
        .sousTitre = nom + QStringLiteral(" · situation au ") + credits::dateFr(credits::jour(jour)),
        .orgNom = json::valeurTexte(org, "nom"),
        .fichier = recu::nomFichier(QStringLiteral("Rapport tontine - ") + nom + QStringLiteral(" - ")
            + jour.toString(QStringLiteral("yyyy-MM-dd"))),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true,
    };
}

} // namespace tontine
