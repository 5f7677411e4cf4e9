/*
 * Turns an organisation's data into a list of alerts, then groups and filters that list for
 * display. The calculerAlertes overloads fill in defaults and end in calculer, which builds one
 * Contexte and hands it to seven checks that append to the same list. The Contexte must be
 * complete before the first check runs, since the checks only read it. A stable sort by level
 * follows, so the order of the calls decides the order inside a level. alertesDe puts the same
 * computation behind the bundle's memo, while parMembre, duMembre, pastille and vuePage work on
 * the finished list.
 */
#include "meetings/alertes.h"

#include "base/horloge.h"
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "core/donnees_org.h"
#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/devises.h"
#include "engine/regles.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace alertes {

namespace {

using namespace std::string_view_literals;

// A stored moment: ISO 8601, a text without zone being local time.
std::optional<QDateTime> lireMoment(const Json &v)
{
    // A null moment is answered here and so never reaches the text conversion.
    if (v.is_null())
        return std::nullopt;
    return Horloge::lireMoment(json::enTexte(v));
}

void ajouter(QList<Alerte> &r, std::optional<QString> membre, Niveau niveau, IconeAlerte icone, QString message)
{
    r.append(Alerte{std::move(membre), niveau, icone, std::move(message)});
}

// Status of a member at a meeting, as the attendance checks read it.
enum Statut : quint8 { aucun = 0, absent, retard, present, autre };

// Any text other than the three known ones, the empty one included, gives autre and not aucun. The
// difference matters in presences: autre breaks a run of absences, whereas aucun, the value of a
// cell without a row, is skipped.
Statut statutDe(std::string_view s)
{
    if (s == "absent"sv)
        return absent;
    if (s == "retard"sv)
        return retard;
    if (s == "present"sv)
        return present;
    return autre;
}

// What the checks share, built once by calculer. It holds references to the data and the switches
// and a raw pointer to the currency table, so it must not outlive the call that made it.
struct Contexte
{
    const Json &donnees;
    Lignes mv; // "mv" of the bundle
    const InfoDevises *devises;
    const Interrupteurs &interrupteurs;
    QDateTime maintenant;
    QDate aujourdhui;
    QSet<QString> modules;
    // In presences, a threshold of zero or less switches its test off.
    SeuilsAlertes seuils;
    // Compared as text with the dates of the rows, which orders correctly for ISO dates. Without a
    // value, rows are taken whatever their date.
    std::optional<QString> debutCycle;
    // Active members, in the order of m.
    QList<QString> actifs;
    // Position of each active member in actifs. It serves both as the test for being active and as
    // the member's row number in the tables of presences.
    QHash<QString, int> indexActif;
    // The bundle the keys are, whose loans are then read once for its pages.
    const DonneesOrg *bundle = nullptr;

    int decimales(const QString &code) const { return devises ? devises->decimalesDe(code) : 2; }
};

// Each loan that is not settled and has something left to pay gives at most one alert: a grave one
// when periods are late, else a notice when the due date is near. The echeances switch hides only
// the notice, so late loans are reported even with it off.
void prets(const Contexte &c, QList<Alerte> &r)
{
    if (!c.modules.contains(QStringLiteral("credit")))
        return;
    const auto decimales = [&c](const QString &code) { return c.decimales(code); };
    // The bundle's loans read once, else the rows' movements grouped by loan.
    const std::shared_ptr<const credits::PretsLus> lus = c.bundle ? credits::pretsLusDe(*c.bundle, decimales) : nullptr;
    const credits::ParCredit parCredit = lus ? credits::ParCredit() : credits::mouvementsParCredit(c.mv);
    size_t i = 0;
    for (const Json &pret : json::listeOuVide(c.donnees, "cr")) {
        // Advanced before any continue, so that n stays the loan's position in "cr", which is how
        // lus->prets is indexed.
        const size_t n = i++;
        if (lus ? lus->prets[n].solde : json::vue(pret, "statut") == "solde"sv)
            continue;
        const QString devise = lus ? lus->deviseDe(n) : json::valeurTexte(pret, "devise_code");
        const int d = lus ? lus->prets[n].decimales : c.decimales(devise);
        const EtatCredit etat = lus
            ? lus->etat(credits::tenue(pret), n, c.maintenant)
            : credits::etatCredit(credits::tenue(pret), credits::mouvementsDe(parCredit, pret), d, c.maintenant);
        const qint64 reste = etat.reste.total();
        // A loan whose status is not "solde" can still have nothing left to pay; it gives no
        // alert.
        if (reste == 0)
            continue;
        const QString montant = Montant(reste, devise, d).texte();
        const QString membre = json::valeurTexte(pret, "membre_id");
        if (etat.periodesRetard > 0) {
            ajouter(r, membre, Niveau::grave, IconeAlerte::paiements,
                QStringLiteral("Crédit en retard de ") % QString::number(etat.periodesRetard)
                    % QStringLiteral(" période(s) : ") % montant % QStringLiteral(" à payer"));
            continue;
        }
        if (!c.interrupteurs.echeances)
            continue;
        // The date comes from the schedule's prochaine() line when there is one. The loan's own
        // "echeance" is read only when that gives nothing.
        std::optional<QDate> echeance;
        if (etat.echeancier)
            if (const EtatLigne *l = etat.echeancier->prochaine())
                echeance = l->ligne.date;
        if (!echeance)
            echeance = credits::lireJour(json::champ(pret, "echeance"));
        if (!echeance)
            continue;
        // Whole calendar days, so the hour plays no part and a loan due today gives 0. With
        // joursEcheance at 7, a loan due in 7 days is reported and one due in 8 is not. A date
        // already past gives a negative count and no notice.
        const qint64 jours = c.aujourdhui.daysTo(*echeance);
        if (jours < 0 || jours > c.seuils.joursEcheance)
            continue;
        ajouter(r, membre, Niveau::attention, IconeAlerte::calendrier,
            jours == 0 ? QStringLiteral("Crédit à rembourser aujourd'hui : ") + montant
                       : QString(QStringLiteral("Échéance du crédit dans ") % QString::number(jours)
                           % QStringLiteral(" jour(s) : ") % montant));
    }
}

// Each key of the object that amendesDues returns is taken as a member id, and its value as the
// amounts by currency. No switch or module gates this check, and nothing here filters on active
// members.
void amendes(const Contexte &c, QList<Alerte> &r)
{
    const Json dues = regles::amendesDues(c.mv);
    const auto dec = [&c](const QString &code) { return c.decimales(code); };
    for (auto it = dues.begin(); it != dues.end(); ++it)
        ajouter(r, qs(it.key()), Niveau::attention, IconeAlerte::marteau,
            QStringLiteral("Amendes à payer : ") + credits::montantsTexte(it.value(), dec));
}

// Counts, for each active member, the receipts whose "envoye_le" is empty, leaving out those of
// type "fiche". One alert per member carries the count, and a single old receipt is enough to
// raise it to grave.
void recus(const Contexte &c, QList<Alerte> &r)
{
    if (!c.interrupteurs.recus)
        return;
    struct Compte
    {
        QString membre;
        int nombre = 0;
        // Set by one receipt at least 3 whole days old: 259,199 seconds divide to 2 days and leave
        // it false, 259,200 give 3.
        bool enRetard = false;
    };
    // Keeps the members in the order of their first pending receipt, which the hash alone would
    // lose.
    QList<Compte> comptes;
    QHash<QString, qsizetype> index;
    for (const Json &rec : json::listeOuVide(c.donnees, "rec")) {
        if (!json::valeurTexte(rec, "envoye_le").isEmpty() || json::vue(rec, "type") == "fiche"sv)
            continue;
        const QString membre = json::valeurTexte(rec, "membre_id");
        if (!c.indexActif.contains(membre))
            continue;
        auto it = index.constFind(membre);
        if (it == index.constEnd()) {
            it = index.insert(membre, comptes.size());
            comptes.append({membre});
        }
        // Taken after the possible append, which can move the elements and would leave an earlier
        // reference dangling.
        Compte &compte = comptes[*it];
        ++compte.nombre;
        // Overdue once 3 whole days have passed since it was made.
        if (const auto fait = lireMoment(json::champ(rec, "cree_le")))
            if (fait->secsTo(c.maintenant) / 86400 >= 3)
                compte.enRetard = true;
    }
    for (const Compte &x : comptes)
        ajouter(r, x.membre, x.enRetard ? Niveau::grave : Niveau::attention, IconeAlerte::courrier,
            QStringLiteral("%1 reçu(s) pas encore envoyé(s) au membre").arg(x.nombre));
}

// Checks 4 and 5: attendance and shares, over the cycle's meetings. The
// statuses and savings are laid in tables indexed (member, meeting), so each
// member's walk looks nothing up by text.
void presences(const Contexte &c, QList<Alerte> &r)
{
    // This exit also covers the shares check further down, which reads the same attendance table.
    if (!c.modules.contains(QStringLiteral("reunions")) || !c.interrupteurs.absences)
        return;
    // Meetings are numbered in the order of "reun", and runs of absences are counted in that
    // order, so the list's order decides which absences follow one another.
    QHash<QString, int> indexReunion;
    for (const Json &reunion : json::listeOuVide(c.donnees, "reun")) {
        // A meeting before the cycle's start gets no number, so case_ finds no cell for its rows
        // and they drop out of both checks.
        if (c.debutCycle && json::valeurTexte(reunion, "date_reunion") < *c.debutCycle)
            continue;
        const QString id = json::valeurTexte(reunion, "id");
        if (!indexReunion.contains(id))
            indexReunion.insert(id, int(indexReunion.size()));
    }
    // A meeting listed twice is walked once; its rows are in its first place.
    const qsizetype nbReunions = indexReunion.size(), nbMembres = c.actifs.size();
    if (nbReunions == 0 || nbMembres == 0)
        return;
    // One flat table, a row per member and a column per meeting. Filling it with aucun tells a
    // meeting without an attendance row apart from every recorded status.
    std::vector<quint8> statuts(size_t(nbReunions * nbMembres), aucun);
    // Gives the cell of a row as member × nbReunions + meeting, or -1 when the member is not
    // active or the meeting has no number. With 10 meetings, member 2 at meeting 3 is cell 23.
    const auto case_ = [&](Valeur ligne) -> qsizetype {
        const auto m = c.indexActif.constFind(json::valeurTexte(ligne, "membre_id"));
        if (m == c.indexActif.constEnd())
            return -1;
        const auto re = indexReunion.constFind(json::valeurTexte(ligne, "reunion_id"));
        if (re == indexReunion.constEnd())
            return -1;
        return qsizetype(*m) * nbReunions + *re;
    };
    for (const Json &p : json::listeOuVide(c.donnees, "pres"))
        if (const qsizetype i = case_(p); i >= 0)
            statuts[size_t(i)] = statutDe(json::vue(p, "statut"));

    for (qsizetype m = 0; m < nbMembres; ++m) {
        // suite is the run still open at the last meeting, not the longest one: any recorded
        // status other than absent puts it back to 0, while absences only grows. Absent, absent,
        // present, absent ends with suite at 1 and absences at 3.
        qint64 suite = 0, absences = 0, retards = 0;
        for (qsizetype re = 0; re < nbReunions; ++re) {
            const quint8 s = statuts[size_t(m * nbReunions + re)];
            // A meeting without a row for this member neither extends nor breaks the run.
            if (s == aucun)
                continue;
            if (s == absent) {
                ++suite;
                ++absences;
            } else {
                suite = 0;
                if (s == retard)
                    ++retards;
            }
        }
        const QString &id = c.actifs[m];
        // The run is tested first and hides the total, so a member gets at most one alert about
        // absences, the graver of the two.
        if (c.seuils.absencesSuite > 0 && suite >= c.seuils.absencesSuite)
            ajouter(r, id, Niveau::grave, IconeAlerte::calendrierOccupe,
                QStringLiteral("%1 absences injustifiées de suite").arg(suite));
        else if (c.seuils.absencesTotal > 0 && absences >= c.seuils.absencesTotal)
            ajouter(r, id, Niveau::attention, IconeAlerte::calendrierOccupe,
                QStringLiteral("%1 absences injustifiées depuis le début du cycle").arg(absences));
        // Tested apart from the absences, so the same member can receive both alerts.
        if (c.seuils.retardsTotal > 0 && retards >= c.seuils.retardsTotal)
            ajouter(r, id, Niveau::attention, IconeAlerte::horloge,
                QStringLiteral("%1 retards depuis le début du cycle").arg(retards));
    }

    // The shares check needs the module, a usable configuration, a minimum above zero and a
    // threshold above zero. Stopping here keeps the attendance alerts already appended.
    const ConfigParts parts = ConfigParts::de(json::champ(c.donnees, "cfg"));
    if (!c.modules.contains(QStringLiteral("epargne")) || !parts.utilisable() || parts.min <= 0
        || c.seuils.epargneManquee <= 0)
        return;
    // Declared shares and plain amounts are added up apart, because several savings rows may fall
    // on one cell and amounts are converted only once summed. With a share worth 500, two rows of
    // 300 make 1 share, where converting each alone would give 0.
    std::vector<qint64> nbParts(statuts.size(), 0);
    std::vector<double> montants(statuts.size(), 0.0);
    for (const Valeur mv : c.mv) {
        if (json::vue(mv, "type") != "epargne"sv)
            continue;
        const qsizetype i = case_(mv);
        if (i < 0)
            continue;
        const Valeur p = json::champ(json::champ(mv, "details"), "parts");
        // A numeric "parts" is the count itself, cut to a whole number, and the row's amount is
        // then ignored. Only a row without it adds its amount, so no row counts twice.
        if (p.is_number())
            nbParts[size_t(i)] += qint64(std::trunc(*json::commeNombre(p)));
        else
            montants[size_t(i)] += json::nombre(mv, "montant");
    }
    for (qsizetype m = 0; m < nbMembres; ++m) {
        qint64 manquees = 0;
        for (qsizetype re = 0; re < nbReunions; ++re) {
            const size_t i = size_t(m * nbReunions + re);
            // Only meetings the member attended, late or not, can count as missed. An absence,
            // another status or no row at all is left out.
            if (statuts[i] != present && statuts[i] != retard)
                continue;
            // With a minimum of 2 and a share worth 500, 1 declared share and 700 in amounts make
            // 1 + 1 = 2, which is enough.
            const double achetees = double(nbParts[i]) + std::floor(montants[i] / parts.valeur);
            if (achetees < double(parts.min))
                ++manquees;
        }
        if (manquees >= c.seuils.epargneManquee)
            ajouter(r, c.actifs[m], Niveau::attention, IconeAlerte::tirelire,
                QStringLiteral("%1 réunion(s) sans le minimum de %2 part(s)").arg(manquees).arg(parts.min));
    }
}

// Counts the grave breaches of each member, one being enough for a grave alert. Both "sanction"
// and "amende_due" rows count when their details say so and they are not dated before the cycle's
// start; rows marked "dette" are left out. No switch applies.
void atteintes(const Contexte &c, QList<Alerte> &r)
{
    QList<QPair<QString, qint64>> comptes;
    QHash<QString, qsizetype> index;
    for (const Valeur mv : c.mv) {
        const std::string_view t = json::vue(mv, "type");
        if (t != "sanction"sv && t != "amende_due"sv)
            continue;
        const Valeur d = json::champ(mv, "details");
        if (!d.is_object() || json::vue(d, "gravite") != "grave"sv)
            continue;
        if (json::champ(d, "dette").vrai())
            continue;
        const Valeur membre = json::champ(mv, "membre_id");
        // Tested before the conversion to text, so that rows without a member are not gathered
        // under an id of their own.
        if (membre.is_null())
            continue;
        if (c.debutCycle && json::valeurTexte(mv, "date_mouvement") < *c.debutCycle)
            continue;
        const QString id = json::enTexte(membre);
        // As in recus, the hash finds the counter and the list keeps the order of first
        // appearance.
        auto it = index.constFind(id);
        if (it == index.constEnd()) {
            it = index.insert(id, comptes.size());
            comptes.append({id, 0});
        }
        ++comptes[*it].second;
    }
    for (const auto &[id, n] : comptes)
        ajouter(r, id, Niveau::grave, IconeAlerte::rapport,
            QStringLiteral("Atteinte grave aux règles du groupe : %1 fois dans le cycle").arg(n));
}

// Gathers the missing required fields of each active member into one info alert, in the order of
// requis. A configuration that requires nothing ends the check at once.
void fiches(const Contexte &c, QList<Alerte> &r)
{
    const QStringList requis = regles::champsMembreRequis(json::champ(c.donnees, "cfg"));
    if (requis.isEmpty())
        return;
    for (const Json &m : json::listeOuVide(c.donnees, "m")) {
        const QString id = json::valeurTexte(m, "id");
        if (!c.indexActif.contains(id))
            continue;
        QStringList manquants;
        // Trimmed before the test, so a field holding only spaces counts as missing.
        for (const QString &cle : requis)
            if (json::valeurTexte(m, u8(cle)).trimmed().isEmpty())
                manquants.append(nomChamp(cle));
        if (!manquants.isEmpty())
            ajouter(r, id, Niveau::info, IconeAlerte::badge,
                QStringLiteral("Fiche incomplète : ") + manquants.join(QStringLiteral(", ")));
    }
}

// Reports the boxes whose last count shows a gap. The last count is the last one listed in "cpt"
// for the box, since each insert replaces the one before; dates are not compared. The alerts carry
// no member and so belong to the organisation.
void comptages(const Contexte &c, QList<Alerte> &r)
{
    QHash<QString, const Json *> dernier;
    for (const Json &cpt : json::listeOuVide(c.donnees, "cpt"))
        dernier.insert(json::valeurTexte(cpt, "caisse_id"), &cpt);
    for (const Json &boite : json::listeOuVide(c.donnees, "caisses")) {
        // A box that was never counted gives a null pointer here and no alert.
        const Json *cpt = dernier.value(json::valeurTexte(boite, "id"));
        if (!cpt)
            continue;
        const double ecart = json::nombre(*cpt, "ecart");
        // Values that are not finite are dropped before sansResidu sees them, and a gap it reduces
        // to 0 counts as none.
        if (!std::isfinite(ecart) || credits::sansResidu(ecart) == 0)
            continue;
        // The currency written on the count comes first; the box's own is only the fallback.
        QString devise = json::valeurTexte(*cpt, "devise_code");
        if (devise.isEmpty())
            devise = json::valeurTexte(boite, "devise_code");
        ajouter(r, std::nullopt, Niveau::grave, IconeAlerte::portefeuille,
            QStringLiteral("Écart de ") + (ecart > 0 ? QStringLiteral("+") : QString())
                + Montant::texteDe(ecart, devise, c.decimales(devise)) + QStringLiteral(" au dernier contrôle de « ")
                + json::valeurTexte(boite, "nom") + QStringLiteral(" » (")
                + credits::dateFr(json::champ(*cpt, "date_comptage")) + u')');
    }
}

} // namespace

// Filled by position with three booleans, so a change in the order of the fields would compile and
// silently swap the switches.
Interrupteurs Interrupteurs::depuisPreferences()
{
    return {Pref::alertesEcheances, Pref::alertesRecus, Pref::alertesAbsences};
}

QList<Alerte> calculerAlertes(
    const Json &donnees, const InfoDevises *devises, const Interrupteurs &interrupteurs, const QDateTime &maintenant)
{
    return calculerAlertes(donnees, lignesDe(donnees, "mv"), devises, interrupteurs, maintenant);
}

namespace {

// The single path behind the overloads. A null bundle means that only the keys and movements are
// at hand, and prets then groups the movements itself instead of using the loans kept with the
// bundle.
QList<Alerte> calculer(const Json &donnees, Lignes mouvements, const DonneesOrg *bundle, const InfoDevises *devises,
    const Interrupteurs &interrupteurs, const QDateTime &maintenant)
{
    const Json &cfg = json::champ(donnees, "cfg");
    // Filled by position, so this list must follow the order of Contexte's fields. The empty
    // braces are modules, actifs and indexActif, which the loops below fill.
    Contexte c{donnees, mouvements, devises, interrupteurs, maintenant, maintenant.date(), {}, SeuilsAlertes::de(cfg),
        regles::debutCycle(cfg), {}, {}, bundle};
    for (const Json &code : json::listeOuVide(donnees, "mods"))
        c.modules.insert(code.is_null() ? QString() : json::enTexte(code));
    for (const Json &m : json::listeOuVide(donnees, "m")) {
        const Json &actif = json::champ(m, "actif");
        // Only an explicit false makes a member inactive; an "actif" that is null or not a boolean
        // leaves the member active.
        if (actif.is_boolean() && !actif.get<bool>())
            continue;
        const QString id = json::valeurTexte(m, "id");
        // A repeated id keeps its first place, so actifs and indexActif stay in step and no member
        // is walked twice.
        if (c.indexActif.contains(id))
            continue;
        // The size is read before the append, so it is the position the id is about to take.
        c.indexActif.insert(id, int(c.actifs.size()));
        c.actifs.append(id);
    }

    QList<Alerte> r;
    prets(c, r);
    amendes(c, r);
    recus(c, r);
    presences(c, r);
    atteintes(c, r);
    fiches(c, r);
    comptages(c, r);
    std::stable_sort(r.begin(), r.end(), [](const Alerte &a, const Alerte &b) { return a.niveau < b.niveau; });
    return r;
}

} // namespace

QList<Alerte> calculerAlertes(const Json &donnees, Lignes mouvements, const InfoDevises *devises,
    const Interrupteurs &interrupteurs, const QDateTime &maintenant)
{
    return calculer(donnees, mouvements, nullptr, devises, interrupteurs, maintenant);
}

QList<Alerte> calculerAlertes(
    const DonneesOrg &d, const InfoDevises *devises, const Interrupteurs &interrupteurs, const QDateTime &maintenant)
{
    return calculer(d.cles(), d.mouvements(), &d, devises, interrupteurs, maintenant);
}

QList<Alerte> calculerAlertes(const DonneesOrg &d, const InfoDevises *devises)
{
    return calculerAlertes(d, devises, Interrupteurs::depuisPreferences(), Horloge::maintenant());
}

QList<Alerte> calculerAlertes(const Json &donnees, const InfoDevises *devises)
{
    return calculerAlertes(donnees, devises, Interrupteurs::depuisPreferences(), Horloge::maintenant());
}

QList<Alerte> calculerAlertes(const Json &cles, Lignes mouvements, const InfoDevises *devises)
{
    return calculerAlertes(cles, mouvements, devises, Interrupteurs::depuisPreferences(), Horloge::maintenant());
}

QList<Alerte> alertesDe(const DonneesOrg &d, const InfoDevises *devises)
{
    // The switches and the moment are read once and serve both the key and the computation, so the
    // kept list matches its key even if the minute turns in between.
    const Interrupteurs interrupteurs = Interrupteurs::depuisPreferences();
    const QDateTime maintenant = Horloge::maintenant();
    // What the result depends on besides the bundle: the switches, the
    // decimals and rates of the currency table, the minute.
    QString version = QStringLiteral("%1%2%3|")
                          .arg(int(interrupteurs.echeances))
                          .arg(int(interrupteurs.recus))
                          .arg(int(interrupteurs.absences));
    // A rate is written with 17 significant digits, enough to tell any two different doubles
    // apart, so the smallest change makes a new key. A null table writes "-", which keeps it apart
    // from an empty one.
    if (devises)
        for (const QString &code : devises->codes)
            version += code + u':' + QString::number(devises->decimalesDe(code)) + u':'
                + QString::number(devises->taux.value(code), 'g', 17) + u';';
    else
        version += u'-';
    version += u'|' + maintenant.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    const auto r = d.memo<QList<Alerte>>(
        "alertes", u8(version), [&] { return calculerAlertes(d, devises, interrupteurs, maintenant); });
    return *r;
}

QList<AlertesMembre> parMembre(const QList<Alerte> &liste)
{
    QList<AlertesMembre> r;
    QHash<QString, qsizetype> index; // member id → group; the organisation-wide group apart
    qsizetype organisation = -1;
    for (const Alerte &a : liste) {
        // In both cases -1 means that the group does not exist yet.
        qsizetype i = a.membreId ? index.value(*a.membreId, -1) : organisation;
        if (i < 0) {
            i = r.size();
            r.append({a.membreId, {}});
            if (a.membreId)
                index.insert(*a.membreId, i);
            else
                organisation = i;
        }
        // Reached by index each time, since the append above can move the groups.
        r[i].alertes.append(a);
    }
    return r;
}

QList<Alerte> duMembre(const QList<AlertesMembre> &groupes, const QString &membreId)
{
    for (const AlertesMembre &g : groupes)
        if (g.membreId && *g.membreId == membreId)
            return g.alertes;
    return {};
}

// The list is searched for a grave alert before an attention one, so the result does not depend on
// its being sorted.
std::optional<Pastille> pastille(const QList<Alerte> &alertesMembre)
{
    const auto aNiveau = [&](Niveau n) {
        return std::any_of(alertesMembre.begin(), alertesMembre.end(), [n](const Alerte &a) { return a.niveau == n; });
    };
    if (aNiveau(Niveau::grave))
        return Pastille{Pastille::Icone::erreur, 18, theme::bord()};
    if (aNiveau(Niveau::attention))
        return Pastille{Pastille::Icone::avertissement, 18, theme::couleurAttention()};
    return std::nullopt;
}

QString nomIcone(IconeAlerte i)
{
    // Without a default case, a compiler can warn when a new enumerator has no name here; the
    // return after the switch serves values outside the list.
    switch (i) {
    case IconeAlerte::paiements: return QStringLiteral("payments");
    case IconeAlerte::calendrier: return QStringLiteral("event");
    case IconeAlerte::marteau: return QStringLiteral("gavel");
    case IconeAlerte::courrier: return QStringLiteral("mark_email_unread");
    case IconeAlerte::calendrierOccupe: return QStringLiteral("event_busy");
    case IconeAlerte::horloge: return QStringLiteral("schedule");
    case IconeAlerte::tirelire: return QStringLiteral("savings");
    case IconeAlerte::rapport: return QStringLiteral("report");
    case IconeAlerte::badge: return QStringLiteral("badge");
    case IconeAlerte::portefeuille: return QStringLiteral("account_balance_wallet");
    }
    return QStringLiteral("info");
}

QColor couleurNiveau(Niveau niveau)
{
    switch (niveau) {
    case Niveau::grave: return theme::bord();
    case Niveau::attention: return theme::couleurAttention();
    // Leaves the switch to share the grey returned below.
    case Niveau::info: break;
    }
    return theme::gris();
}

QString nomChamp(const QString &cle)
{
    static const QHash<QString, QString> noms = {
        {QStringLiteral("telephone"), QStringLiteral("Téléphone")},
        {QStringLiteral("email"), QStringLiteral("E-mail")},
        {QStringLiteral("domicile"), QStringLiteral("Domicile")},
        {QStringLiteral("sexe"), QStringLiteral("Sexe")},
        {QStringLiteral("date_naissance"), QStringLiteral("Date de naissance")},
        {QStringLiteral("piece_identite"), QStringLiteral("Pièce d'identité")},
        {QStringLiteral("profession"), QStringLiteral("Profession")},
        {QStringLiteral("personne_contact"), QStringLiteral("Personne à contacter")},
    };
    // A key without a label comes back unchanged, so a newly required field still shows under its
    // raw name.
    return noms.value(cle, cle);
}

VuePage vuePage(const QList<Alerte> &toutes, const Json &membres, bool gravesSeules)
{
    // The total is taken from the full list, before any filter.
    VuePage v;
    v.toutes = int(toutes.size());
    // Unfiltered, the engine's list is shared rather than copied alert by alert.
    QList<Alerte> visibles = gravesSeules ? QList<Alerte>() : toutes;
    // Counts the grave alerts in both modes, and in the filtered one also builds the visible list
    // in the same walk.
    for (const Alerte &a : toutes)
        if (a.niveau == Niveau::grave) {
            ++v.graves;
            if (gravesSeules)
                visibles.append(a);
        }
    const QList<AlertesMembre> groupes = parMembre(visibles);
    QHash<QString, qsizetype> groupeDe;
    for (qsizetype i = 0; i < groupes.size(); ++i) {
        if (groupes[i].membreId)
            groupeDe.insert(*groupes[i].membreId, i);
        else
            v.organisation = groupes[i].alertes;
    }
    struct Rang
    {
        int niveau;
        double numero;
        qsizetype ordre;
    };
    std::vector<std::pair<Rang, VuePage::Membre>> trie;
    if (membres.is_array())
        for (const Json &m : membres) {
            // A member without a visible alert has no group and is left out.
            const auto g = groupeDe.constFind(json::valeurTexte(m, "id"));
            if (g == groupeDe.cend())
                continue;
            const QList<Alerte> &as = groupes[*g].alertes;
            // The lowest number is the most severe, so the search starts from info, the highest:
            // levels 2, 0 and 1 give 0.
            int niveau = int(Niveau::info);
            for (const Alerte &a : as)
                niveau = std::min(niveau, int(a.niveau));
            trie.push_back({Rang{niveau, json::nombre(m, "numero"), qsizetype(trie.size())}, VuePage::Membre{m, as}});
        }
    // Members equal in level and numero stay in the order of membres, because the sort is stable.
    std::stable_sort(trie.begin(), trie.end(), [](const auto &a, const auto &b) {
        if (a.first.niveau != b.first.niveau)
            return a.first.niveau < b.first.niveau;
        return a.first.numero < b.first.numero;
    });
    // Moved rather than copied, as trie is not used after this.
    for (auto &t : trie)
        v.membres.append(std::move(t.second));
    return v;
}

} // namespace alertes
