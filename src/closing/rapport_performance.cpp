/*
 * Lays out indicators and controls computed elsewhere as rows, short texts, colours and a
 * document; apart from averages, head counts and rounding it calculates nothing. lignesIndicateurs
 * and documentPerformance present largely the same figures through separate code, so a change to a
 * label or a figure has to be made in both to keep them alike. In both, highlighting of risk
 * amounts depends on the amount after sansResidu, not on the printed percentage.
 */
#include "closing/rapport_performance.h"

#include "base/theme.h"
#include "closing/confiance.h"
#include "core/droits.h"
#include "engine/credits.h"

#include <cmath>

namespace performance {

namespace {

QString montant(double v, int d, const QString &code)
{
    return credits::fmtd(v, d) + QLatin1Char(' ') + code;
}

// Uses the same test as niveauGlobal, a level of exactly 2, so the number shown matches the
// overall grade.
qint64 verts(const QList<Controle> &controles)
{
    qint64 n = 0;
    for (const Controle &c : controles)
        if (c.niveau == 2)
            ++n;
    return n;
}

} // namespace

ComptesMembres comptesMembres(const Json &membres)
{
    ComptesMembres c;
    if (!membres.is_array())
        return c;
    for (const Json &m : membres) {
        const Json *actif = json::trouver(m, "actif");
        // Same rule as for the health check: only a boolean false excludes a member, so both count
        // the same active members.
        if (actif && actif->is_boolean() && !actif->get<bool>())
            continue;
        ++c.actifs;
        // Spaces around the value are ignored, but the letter's case is not: " F " counts as a
        // woman, "f" does not. A blank value counts as unknown; other texts add to actifs alone.
        const QString sexe = json::texte(m, "sexe").trimmed();
        if (sexe.isEmpty())
            ++c.sexeInconnu;
        if (sexe == QLatin1String("F"))
            ++c.femmes;
    }
    return c;
}

QString texteFemmes(const ComptesMembres &c)
{
    // The message replaces the figure only when the sex of all active members is unknown. If it is
    // known for some, the unknown ones stay in the base: 3 women among 10 active, 4 of them
    // unknown, reads "3 (30 %)".
    if (c.actifs > 0 && c.sexeInconnu >= c.actifs)
        return QStringLiteral("Sexe non renseigné");
    const double part = c.actifs > 0 ? std::round(100.0 * double(c.femmes) / double(c.actifs)) : 0.0;
    return QString::number(c.femmes) + QStringLiteral(" (") + QString::number(qint64(part)) + QStringLiteral(" %)");
}

QString resumeSante(const QList<Controle> &controles)
{
    return QStringLiteral("Bilan de santé : ") + QString::number(verts(controles)) + QStringLiteral(" contrôle(s) sur ")
        + QString::number(controles.size()) + QStringLiteral(" au vert");
}

// Levels above 2 are treated as 2, and those below 1 share the last colour.
QColor couleurNiveau(qint64 niveau)
{
    return niveau >= 2 ? theme::em() : niveau == 1 ? theme::couleurAttention() : theme::bord();
}

QColor couleurSante(const QList<Controle> &controles)
{
    return couleurNiveau(niveauGlobal(controles));
}

// Splits the levels at the same bounds as couleurNiveau, so the word and the colour of a control
// agree.
QString etatRapport(qint64 niveau)
{
    return niveau >= 2 ? QStringLiteral("Bon")
        : niveau == 1  ? QStringLiteral("À surveiller")
                       : QStringLiteral("¤À corriger");
}

QList<LignePerf> lignesIndicateurs(const IndicDevise &i, qint64 actifs, int d)
{
    const QString &c = i.codeDevise;
    QList<LignePerf> l;
    l << LignePerf{QStringLiteral("Épargne des membres"), montant(i.totalEpargne, d, c)};
    // Without an active member the row is left out, which also avoids dividing by zero.
    if (actifs > 0)
        l << LignePerf{QStringLiteral("Épargne moyenne par membre"), montant(i.totalEpargne / double(actifs), d, c)};
    l << LignePerf{QStringLiteral("Encours de crédit"), montant(i.encours, d, c)};
    l << LignePerf{QStringLiteral("Crédits en cours / en retard"),
        QString::number(i.nbEnCours) + QStringLiteral(" / ") + QString::number(i.nbEnRetard), i.nbEnRetard > 0};
    l << LignePerf{.separateur = true};
    // The highlight follows the amount because the percentage may round away: 1 late out of 10000
    // prints as 0.0 % and is still marked. sansResidu comes first so that a mere rounding
    // remainder does not light the row.
    l << LignePerf{QStringLiteral("À risque > 1 jour"), pourcent1(i.par1()), credits::sansResidu(i.risque1) > 0};
    l << LignePerf{QStringLiteral("À risque > 30 jours"), pourcent1(i.par30()), credits::sansResidu(i.risque30) > 0};
    l << LignePerf{QStringLiteral("À risque > 90 jours"), pourcent1(i.par90()), credits::sansResidu(i.risque90) > 0};
    // Walks the scale rather than parTranche, whose order is that in which loans were met, so the
    // rows go from the youngest arrears to the oldest.
    for (const TrancheProvision &t : baremeProvision()) {
        const double v = i.tranche(t.libelle);
        if (!(credits::sansResidu(v) > 0))
            continue;
        // Rounding comes before the conversion to an integer, which would cut a product lying just
        // under a whole number. A rate of 0.25 gives "31 à 90 jours (provision 25 %)".
        l << LignePerf{QStringLiteral("  ") + t.libelle + QStringLiteral(" (provision ")
                + QString::number(qint64(std::round(t.taux * 100))) + QStringLiteral(" %)"),
            montant(v, d, c), true};
    }
    l << LignePerf{
        QStringLiteral("Provision conseillée"), montant(i.provision, d, c), credits::sansResidu(i.provision) > 0};
    l << LignePerf{.separateur = true};
    l << LignePerf{QStringLiteral("Utilisation du fonds de crédit"), pourcent0(i.utilisationFonds())};
    l << LignePerf{QStringLiteral("Revenus (intérêts, pénalités, amendes)"), montant(i.revenus, d, c)};
    l << LignePerf{QStringLiteral("Rendement sur l'épargne"), pourcent1(i.rendementEpargne())};
    return l;
}

QStringList pucesPerformance(const Json &org, bool rappelsDisponibles)
{
    QStringList p;
    if (confiance::peutVoirConfiance(org))
        p << QStringLiteral("Indice de confiance du groupe");
    // Reminders need both the caller's flag and at least one of the three rights; the simulator
    // below is listed without condition.
    if (rappelsDisponibles
        && (equipe::peut(org, QStringLiteral("membres")) || equipe::peut(org, QStringLiteral("credit"))
            || equipe::peut(org, QStringLiteral("remboursement"))))
        p << QStringLiteral("Rappels aux membres");
    p << QStringLiteral("Simulateur de crédit");
    return p;
}

DocNuvra documentPerformance(const Json &org, const Indicateurs &indicateurs, const QList<Controle> &controles,
    const std::function<int(const QString &)> &decimalesDe, const ComptesMembres &membres, const QDate &aujourdhui)
{
    const QString nom = json::valeurTexte(org, "nom");
    QList<BlocDoc> blocs;
    {
        BlocDoc b{.titre = QStringLiteral("Bilan de santé (") + QString::number(verts(controles))
                + QStringLiteral(" contrôles sur ") + QString::number(controles.size()) + QStringLiteral(" au vert)")};
        // The three headings match the three cells of each row below; a column must be added or
        // removed in both.
        b.entetes = {QStringLiteral("Contrôle"), QStringLiteral("État"), QStringLiteral("Détail")};
        for (const Controle &c : controles)
            b.rangees << QStringList{c.titre, etatRapport(c.niveau), c.detail};
        blocs << b;
    }
    {
        BlocDoc b{.titre = QStringLiteral("Membres")};
        b.lignes << LigneDoc{QStringLiteral("Membres actifs"), QString::number(membres.actifs), true};
        if (membres.actifs > 0)
            b.lignes << LigneDoc{QStringLiteral("Femmes"), texteFemmes(membres)};
        blocs << b;
    }
    for (const IndicDevise &i : indicateurs) {
        // decimalesDe is called without a test, so it must hold a function as soon as there is one
        // indicator; the worker that builds the indicators accepts an empty one.
        const int d = decimalesDe(i.codeDevise);
        const QString &c = i.codeDevise;
        BlocDoc b{.titre = QStringLiteral("Indicateurs en ") + c};
        b.lignes << LigneDoc{QStringLiteral("Épargne des membres"), montant(i.totalEpargne, d, c), true};
        if (membres.actifs > 0)
            b.lignes << LigneDoc{QStringLiteral("Épargne moyenne par membre actif"),
                montant(i.totalEpargne / double(membres.actifs), d, c)};
        b.lignes << LigneDoc{QStringLiteral("Encours de crédit (capital restant)"), montant(i.encours, d, c), true};
        b.lignes << LigneDoc{QStringLiteral("Crédits en cours / en retard"),
            QString::number(i.nbEnCours) + QStringLiteral(" / ") + QString::number(i.nbEnRetard), false,
            i.nbEnRetard > 0};
        // One table feeds the three risk lines, so their label, amount, percentage and highlight
        // are built in the same way.
        const struct
        {
            const char *jours;
            double risque, par;
        } risques[] = {
            {"1 jour", i.risque1, i.par1()}, {"30 jours", i.risque30, i.par30()}, {"90 jours", i.risque90, i.par90()}};
        for (const auto &r : risques)
            b.lignes << LigneDoc{QStringLiteral("Portefeuille à risque > ") + QString::fromUtf8(r.jours),
                montant(r.risque, d, c) + QStringLiteral(" · ") + pourcent1(r.par), false,
                credits::sansResidu(r.risque) > 0};
        b.lignes << LigneDoc{QStringLiteral("Provision conseillée (barème indicatif)"), montant(i.provision, d, c)};
        b.lignes << LigneDoc{QStringLiteral("Utilisation du fonds de crédit"), pourcent0(i.utilisationFonds())};
        b.lignes << LigneDoc{QStringLiteral("Revenus (intérêts, pénalités, amendes)"), montant(i.revenus, d, c)};
        b.lignes << LigneDoc{QStringLiteral("Rendement sur l'épargne"), pourcent1(i.rendementEpargne())};
        blocs << b;
    }
    {
        BlocDoc b;
        // The rates in this note are plain text, not read from baremeProvision: a change to the
        // scale must be repeated here, or the document would explain other rates than those
        // applied.
        b.notes << QStringLiteral(
            "Portefeuille à risque : capital restant des crédits dont l'échéance est dépassée, divisé "
            "par tout le capital restant.")
                << QStringLiteral(
                       "Provisions : barème indicatif de microfinance (1-30 j : 10 %, 31-90 j : 25 %, 91-180 j : "
                       "50 %, plus de 180 j : 100 %). Une COOPEC agréée applique le barème de la BCC.")
                << QStringLiteral("Les opérations annulées ne comptent pas.");
        blocs << b;
    }
    // The subtitle's date is the aujourdhui passed in, while the file name takes its own from
    // recu::datePourFichier, so a report made for another day does not carry that day in its file
    // name through this argument.
    return DocNuvra{
        .titre = QStringLiteral("Performance du groupe"),
        .sousTitre = QStringLiteral("Situation au ") + aujourdhui.toString(QStringLiteral("dd/MM/yyyy")),
        .orgNom = nom,
        .fichier =
            recu::nomFichier(QStringLiteral("PERFORMANCE - ") + nom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = blocs,
        .avecExcel = true,
    };
}

} // namespace performance
