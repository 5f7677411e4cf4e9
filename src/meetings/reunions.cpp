/*
 * Derives what is shown about meetings from an organisation's bundle: a member's receipt, the
 * meeting's report, the summary and cash lines of the detail page, and the hub's history and
 * shortcuts. The active modules decide which sections and columns appear. Amounts usually take one
 * path: the meeting's movements are picked out, narrowed by type and perhaps by member, summed per
 * currency, then formatted. Receipts also need the history cut at the meeting, which _Moment
 * decides movement by movement, so that the situation before and after can be worked out by the
 * same code.
 */
#include "meetings/reunions.h"

#include "cash/caisse.h"
#include "closing/rapports.h"
#include "core/droits.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "meetings/reunion_modele.h"

#include <cmath>

namespace reunions {

namespace {

QString idDe(Valeur ligne, std::string_view cle)
{
    return json::valeurTexte(ligne, cle);
}

// True only for a JSON boolean holding true; a missing field, a number or a text counts as false.
// The type is tested before the value is read.
bool estVrai(const Json &v)
{
    return v.is_boolean() && v.get<bool>();
}

// A fine paid at the meeting, as opposed to fines due settled there.
bool estDette(const Json &mouvement)
{
    // True when details.dette is the boolean true, which marks the settlement of a fine already
    // owed. The receipt gathers those rows into one total and gives each of the others its own
    // line.
    return estVrai(json::champ(json::champ(mouvement, "details"), "dette"));
}

// A decimal sum as a receipt or the report writes it (a residue is 0).
QString montant(double v, const QString &devise, const Decimales &dec)
{
    return Montant::texteDe(credits::sansResidu(v), devise, dec(devise));
}

// Sums the rows per currency and writes all the sums as one text, so rows in several currencies
// can be passed together.
QString totaux(Lignes lignes, const Decimales &dec)
{
    return credits::montantsTexte(_somme(lignes), dec);
}

// The sign of an outflow, never in front of a nought ("− 0,00 CDF" for an
// expense or a fine of 0, or a total of nothing).
QString moins(const QString &t)
{
    // Looks at the formatted text rather than the number, so an amount that rounds to nothing is
    // caught too: "0,00 CDF" has no digit from 1 to 9 and stays as it is, while "12,50 CDF"
    // becomes "− 12,50 CDF".
    const bool nul = std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    return nul ? t : QStringLiteral("− ") + t;
}

Json bilanDe(const Json &reunion)
{
    return json::carte(reunion, "bilan");
}

// The summary lines of the member's present situation.
QList<LigneDoc> lignesSituation(
    const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const QString &membreId)
{
    return rapports::situationMembre(org, bundle, devises, membreId).resume;
}

} // namespace

// --- _Moment ---------------------------------------------------------------------------

_Moment::_Moment(Json reunion, const Json &reunions) : m_reunion(std::move(reunion))
{
    // Must be set before the number is looked up below, since the fallback searches m_numeros by
    // this id.
    m_id = idDe(m_reunion, "id");
    m_date = json::texte(m_reunion, "date_reunion");
    // Maps each meeting id to its number. A meeting without a usable number gets no entry, so
    // avant never places its movements before this one.
    if (reunions.is_array())
        for (const Json &r : reunions)
            if (const std::optional<double> n = json::commeNombre(json::champ(r, "numero")))
                m_numeros.insert(idDe(r, "id"), qint64(*n));
    // The meeting's own number wins over the one in the list. With neither, m_numero stays empty
    // and avant answers false for every movement tied to a meeting.
    if (const std::optional<double> n = json::commeNombre(json::champ(m_reunion, "numero")))
        m_numero = qint64(*n);
    else if (m_numeros.contains(m_id))
        m_numero = m_numeros.value(m_id);
}

bool _Moment::avant(Valeur mouvement) const
{
    // Two rules of order. A movement outside any meeting goes by date, strictly earlier, compared
    // as text, which follows the calendar only for year-month-day dates. One tied to a meeting
    // goes by meeting number, whatever its own date: seen from meeting 4, a movement of meeting 3
    // is before, while those of meetings 4 and 5 are not. A meeting absent from the list is never
    // before.
    const Valeur r = json::champ(mouvement, "reunion_id");
    if (r.is_null())
        return json::texte(mouvement, "date_mouvement") < m_date;
    const auto it = m_numeros.constFind(json::enTexte(r));
    return it != m_numeros.cend() && m_numero && *it < *m_numero;
}

bool _Moment::jusqua(Valeur mouvement) const
{
    if (avant(mouvement))
        return true;
    // Adds the meeting's own movements to those before it. A movement outside any meeting and
    // dated the same day is in neither set, because avant wants a strictly earlier date and this
    // test wants the meeting's id.
    const Valeur r = json::champ(mouvement, "reunion_id");
    return !r.is_null() && json::enTexte(r) == m_id;
}

// --- Helpers -----------------------------------------------------------------------------

Json _somme(Lignes lignes)
{
    // Object from currency code to total; currencies are never added together. Rows of 100 USD, 50
    // USD and 2000 CDF give USD 150 and CDF 2000. Anything but an array gives an empty object. The
    // sums are left unrounded, so callers remove the residue of decimal additions when they format
    // or compare.
    Json s = Json::object();
    if (!lignes.is_array())
        return s;
    for (const Valeur l : lignes) {
        const std::string code = u8(json::texte(l, "devise_code"));
        const double avant = s.contains(code) ? s[code].get<double>() : 0.0;
        s[code] = avant + json::nombre(l, "montant");
    }
    return s;
}

double _epargne(Lignes lignes, const QString &membreId)
{
    // Deposits less withdrawals of one member: 50 and 30 deposited with 20 withdrawn give 60.
    // Other types are ignored, and nothing stops the result at zero.
    double total = 0;
    if (!lignes.is_array())
        return total;
    for (const Valeur l : lignes) {
        if (idDe(l, "membre_id") != membreId)
            continue;
        const std::string_view type = json::vue(l, "type");
        if (type == "epargne")
            total += json::nombre(l, "montant");
        else if (type == "retrait")
            total -= json::nombre(l, "montant");
    }
    return total;
}

QString _heure(const Json &valeur)
{
    // Keeps hours and minutes, "19:30:00" giving "19:30". A null or a text under five characters
    // gives an empty string, on which dateEtHeure leaves out the hour and its "à".
    const QString t = valeur.is_null() ? QString() : json::commeTexte(valeur);
    return t.size() < 5 ? QString() : t.left(5);
}

QString cleRecuReunion(const Json &reunion, const Json &membre)
{
    // Identifies the receipt of one member at one meeting. recuReunion stores it as the archive
    // key and recuEnvoye derives the archived row's id from it, so a change of format would stop
    // receipts already archived from being recognised. The separator keeps meeting 1 with member
    // 23 apart from meeting 12 with member 3.
    return QStringLiteral("reunion|") + idDe(reunion, "id") + QLatin1Char('|') + idDe(membre, "id");
}

QString numeroRecu(const Json &reunion, const Json &membre)
{
    // Meeting number, then member number: member 12 at meeting 4 gets "4-12".
    return idDe(reunion, "numero") + QLatin1Char('-') + idDe(membre, "numero");
}

QString libelleStatutConnu(const QString &code)
{
    // Empty for a code outside reunion::statuts(), which lets each caller choose its fallback: the
    // raw code in libelleStatut, a dash in detailMembre, a blank cell in the report.
    for (const StatutPresence &s : reunion::statuts())
        if (s.code == code)
            return s.libelle;
    return {};
}

QString libelleStatut(const QString &code)
{
    const QString l = libelleStatutConnu(code);
    return l.isEmpty() ? code : l;
}

QStringList modules(const VueDonnees &bundle)
{
    // The defaults apply only when the list is missing or is not an array. An empty array is kept
    // as it is and means that no module is active.
    const Json &m = json::champ(bundle.cles, "mods");
    if (!m.is_array())
        return reunion::modulesParDefaut();
    QStringList l;
    for (const Json &c : m)
        l << json::commeTexte(c);
    return l;
}

QString dateEtHeure(const Json &reunion)
{
    QString t = credits::dateFr(json::champ(reunion, "date_reunion"));
    const QString h = _heure(json::champ(reunion, "heure"));
    if (!h.isEmpty())
        t += QStringLiteral(" à ") + h;
    return t;
}

// --- One meeting -------------------------------------------------------------------------

Json reunionDe(const VueDonnees &bundle, const QString &reunionId)
{
    // Returns the first row with this id, or a null Json when there is none; recusAArchiver tests
    // for that null.
    for (const Json &r : json::listeOuVide(bundle.cles, "reun"))
        if (idDe(r, "id") == reunionId)
            return r;
    return Json();
}

Json mouvementsDe(const VueDonnees &bundle, const QString &reunionId)
{
    // Copies of the meeting's rows, in the bundle's order. The null test comes first so that a
    // movement outside any meeting is never matched through the text form of its missing id.
    Json l = Json::array();
    for (const Valeur m : bundle.mv)
        if (!json::estNul(m, "reunion_id") && idDe(m, "reunion_id") == reunionId)
            l.push_back(m.enJson());
    return l;
}

Json duType(const Json &mouvements, const QString &type, const QString &membreId)
{
    // An empty membreId means every member, not none. The TOTAL row of the report relies on this,
    // so an id must not be empty by accident where one member is meant.
    Json l = Json::array();
    for (const Json &m : mouvements)
        if (json::texte(m, "type") == type && (membreId.isEmpty() || idDe(m, "membre_id") == membreId))
            l.push_back(m);
    return l;
}

QHash<QString, QString> presencesDe(const VueDonnees &bundle, const QString &reunionId)
{
    // One status per member: insert replaces an earlier value, so the last row wins, as it does
    // for the attendance line of the receipt.
    QHash<QString, QString> p;
    for (const Json &r : json::listeOuVide(bundle.cles, "pres"))
        if (idDe(r, "reunion_id") == reunionId)
            p.insert(idDe(r, "membre_id"), json::texte(r, "statut"));
    return p;
}

Json membresDe(const VueDonnees &bundle, const QString &reunionId)
{
    // Keeps the order of the bundle's member list, not that of the attendance rows. Any status
    // qualifies, so an absent member is included and gets a receipt too; a person with an
    // attendance row but no member row is left out.
    const QHash<QString, QString> p = presencesDe(bundle, reunionId);
    Json l = Json::array();
    for (const Json &m : json::listeOuVide(bundle.cles, "m"))
        if (p.contains(idDe(m, "id")))
            l.push_back(m);
    return l;
}

bool partsUtilisees(const VueDonnees &bundle)
{
    // The savings module and a usable share configuration are both required; the receipt and the
    // report apply the same pair of conditions.
    return modules(bundle).contains(QStringLiteral("epargne"))
        && ConfigParts::de(json::champ(bundle.cles, "cfg")).utilisable();
}

// --- The receipt -------------------------------------------------------------------------

DocNuvra recuReunion(
    const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const Json &reunion, const Json &membre)
{
    const Decimales dec = caisse::decimalesDe(devises);
    const QString reference = json::texte(org, "devise_reference");
    const QStringList mods = modules(bundle);
    const bool epargne = mods.contains(QStringLiteral("epargne"));
    const bool sanctions = mods.contains(QStringLiteral("sanctions"));
    const ConfigParts cp = ConfigParts::de(json::champ(bundle.cles, "cfg"));
    const bool parts = epargne && cp.utilisable();
    const QString reunionId = idDe(reunion, "id");
    const QString membreId = idDe(membre, "id");
    const Lignes &mv = bundle.mv;
    // The member's movements at this meeting, narrowed once, so the calls to duType below need no
    // member id.
    Json duMembre = Json::array();
    for (const Json &m : mouvementsDe(bundle, reunionId))
        if (idDe(m, "membre_id") == membreId)
            duMembre.push_back(m);

    // Attendance: the member's last row at the meeting.
    QString ponctualite = QStringLiteral("—");
    for (const Json &p : json::listeOuVide(bundle.cles, "pres"))
        if (idDe(p, "reunion_id") == reunionId && idDe(p, "membre_id") == membreId)
            ponctualite = libelleStatut(json::texte(p, "statut"));

    QList<LigneDoc> operation;
    operation << LigneDoc{QStringLiteral("Réunion du"), dateEtHeure(reunion)};
    // The red mark compares the displayed label, not the status code, so it depends on the exact
    // wording held in reunion::statuts(). Rewording that label there means changing it here as
    // well.
    operation << LigneDoc{.libelle = QStringLiteral("Ponctualité"),
        .valeur = ponctualite,
        .enRouge = ponctualite == QStringLiteral("Absent injustifié")};
    // Number of shares bought, times the value of one, as in "3 × 10,00 USD"; the product is not
    // worked out.
    if (parts)
        operation << LigneDoc{QStringLiteral("Parts achetées"),
            QString::number(regles::partsALaReunion(mv, reunionId, membreId, cp)) + QStringLiteral(" × ")
                + montant(cp.valeur, reference, dec)};
    if (epargne)
        operation << LigneDoc{.libelle = QStringLiteral("Épargne déposée"),
            .valeur = totaux(duType(duMembre, QStringLiteral("epargne")), dec),
            .gras = true};
    // Shown only when there is a contribution, unlike savings, whose line stays even when nothing
    // was deposited.
    const Json solidarite = duType(duMembre, QStringLiteral("solidarite"));
    if (!solidarite.empty())
        operation << LigneDoc{QStringLiteral("Solidarité"), totaux(solidarite, dec)};
    // Splits the fines paid in two. One paid on the spot gets its own line with its category;
    // settlements of earlier fines are set aside here and come out as a single total after the
    // loop.
    Json reglees = Json::array();
    for (const Json &s : duType(duMembre, QStringLiteral("sanction"))) {
        if (estDette(s)) {
            reglees.push_back(s);
            continue;
        }
        const QString devise = json::texte(s, "devise_code");
        operation << LigneDoc{
            .libelle = QStringLiteral("Sanction : ") + json::texte(json::champ(s, "details"), "categorie"),
            .valeur = moins(montant(json::nombre(s, "montant"), devise, dec)),
            .enRouge = true};
    }
    if (!reglees.empty())
        operation << LigneDoc{
            .libelle = QStringLiteral("Amendes réglées"), .valeur = moins(totaux(reglees, dec)), .enRouge = true};
    // Fines recorded but not paid. They carry no minus sign, as no money left the member's hands
    // for them.
    for (const Json &a : duType(duMembre, QStringLiteral("amende_due"))) {
        const QString devise = json::texte(a, "devise_code");
        operation << LigneDoc{
            .libelle = QStringLiteral("Amende à payer : ") + json::texte(json::champ(a, "details"), "categorie"),
            .valeur = montant(json::nombre(a, "montant"), devise, dec),
            .enRouge = true};
    }

    // The member's situation just before the meeting and just after it.
    const _Moment moment(reunion, json::champ(bundle.cles, "reun"));
    // Called once for each side of the meeting. The flag chooses the rule of _Moment and also the
    // look: only the situation after is in bold or marks fines in red.
    auto situation = [&](bool apres) {
        // Views of the rows in effect by then, not copies (every movement
        // of the organisation's history, for each receipt).
        std::vector<Valeur> vues;
        for (const Valeur m : mv)
            if (apres ? moment.jusqua(m) : moment.avant(m))
                vues.push_back(m);
        const Lignes lignes(vues);
        QList<LigneDoc> l;
        if (epargne)
            l << LigneDoc{.libelle = QStringLiteral("Épargne"),
                .valeur = montant(_epargne(lignes, membreId), reference, dec),
                .gras = apres};
        if (parts) {
            // The share count takes the whole history with a filter rather than the views gathered
            // above, so the filter has to repeat the same choice of rule or shares and savings
            // would stop at different moments.
            const auto garder = [&moment, apres](Valeur m) { return apres ? moment.jusqua(m) : moment.avant(m); };
            const Json pm = regles::partsParMembre(mv, cp, garder);
            l << LigneDoc{.libelle = QStringLiteral("Parts"),
                .valeur = QString::number(json::entier(pm, u8(membreId))),
                .gras = apres};
        }
        if (sanctions) {
            // Fines due are worked out for all members on the rows in effect by then, and the
            // member's entry is taken from the result. Earlier payments are thus already deducted
            // from what was still owed at that moment.
            const Json dues = json::carte(regles::amendesDues(lignes), u8(membreId));
            l << LigneDoc{.libelle = QStringLiteral("Amendes à payer"),
                .valeur = credits::montantsTexte(dues, dec),
                .enRouge = apres && !dues.empty()};
        }
        return l;
    };

    // The avant and apres blocks are cut at the meeting, while situation is computed on the whole
    // bundle and so also takes in what came later. Designated initialisers must stay in the order
    // in which the struct declares its members.
    return recu::recu({.orgId = idDe(org, "id"),
        .orgNom = json::valeurTexte(org, "nom"),
        .membre = membre,
        .numero = numeroRecu(reunion, membre),
        .titre = QStringLiteral("Reçu de la réunion n° ") + idDe(reunion, "numero"),
        .type = QStringLiteral("reunion"),
        .operation = operation,
        .avant = situation(false),
        .apres = situation(true),
        .situation = lignesSituation(org, bundle, devises, membreId),
        .cleArchive = cleRecuReunion(reunion, membre),
        .reunionId = reunionId});
}

// --- The report --------------------------------------------------------------------------

DocNuvra ficheReunion(const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const Json &reunion)
{
    const Decimales dec = caisse::decimalesDe(devises);
    const QString reference = json::texte(org, "devise_reference");
    const QStringList mods = modules(bundle);
    const bool epargne = mods.contains(QStringLiteral("epargne"));
    const bool solidarite = mods.contains(QStringLiteral("solidarite"));
    const bool sanctions = mods.contains(QStringLiteral("sanctions"));
    const ConfigParts cp = ConfigParts::de(json::champ(bundle.cles, "cfg"));
    const bool parts = epargne && cp.utilisable();
    const QString reunionId = idDe(reunion, "id");
    const Lignes &mv = bundle.mv;
    // The meeting's movements are extracted once and serve the totals, the member rows and the
    // expenses, which keeps those sections consistent with one another.
    const Json duJour = mouvementsDe(bundle, reunionId);
    const QHash<QString, QString> presences = presencesDe(bundle, reunionId);
    const Json membres = membresDe(bundle, reunionId);
    const Json bilan = bilanDe(reunion);
    const QString nom = json::valeurTexte(org, "nom");

    // Shares are counted for every member of the organisation, not just those with an attendance
    // row. The total can therefore exceed the sum of the listed rows when somebody bought shares
    // without having one.
    qint64 totalParts = 0;
    QHash<QString, qint64> partsDe;
    for (const Json &m : json::listeOuVide(bundle.cles, "m")) {
        const qint64 n = regles::partsALaReunion(mv, reunionId, idDe(m, "id"), cp);
        partsDe.insert(idDe(m, "id"), n);
        totalParts += n;
    }

    QList<BlocDoc> blocs;
    // 1. Attendance.
    BlocDoc presence{.titre = QStringLiteral("Ponctualité et présences")};
    // One line per known status, even at 0. A status outside the list appears in none of these
    // lines but still counts in the "Membres concernés" figure below, which is the number of
    // members with an attendance row.
    for (const StatutPresence &s : reunion::statuts()) {
        int n = 0;
        for (const QString &statut : presences)
            n += statut == s.code;
        presence.lignes << LigneDoc{
            .libelle = s.libelle, .valeur = QString::number(n), .enRouge = s.code == u"absent" && n > 0};
    }
    presence.lignes << LigneDoc{
        .libelle = QStringLiteral("Membres concernés"), .valeur = QString::number(presences.size()), .gras = true};
    if (parts)
        presence.lignes << LigneDoc{
            .libelle = QStringLiteral("Parts achetées"), .valeur = QString::number(totalParts), .gras = true};
    blocs << presence;

    // 2. Cash control, 3. the meeting's money per currency.
    blocs << rapports::blocCaisse(bilan, dec);
    // Recalculated from the movements, whereas the cash block above reads the balance stored with
    // the meeting.
    blocs << rapports::blocsBilan(duJour, reference, dec, devises, QStringLiteral("Totaux de la réunion"));

    // 4. One row per member.
    BlocDoc detail{.titre = QStringLiteral("Détail par membre")};
    detail.entetes = {QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Ponctualité")};
    if (parts)
        detail.entetes << QStringLiteral("Parts");
    if (epargne)
        detail.entetes << QStringLiteral("Épargne");
    if (solidarite)
        detail.entetes << QStringLiteral("Solidarité");
    if (sanctions)
        detail.entetes << QStringLiteral("Sanctions") << QStringLiteral("À payer");
    // Cells for one member, or for everybody with an empty id. The tests and their order must
    // match those of the headings above, where sanctions adds two columns: a column added in one
    // place only would shift the values under the wrong headings.
    auto colonnes = [&](const QString &membreId, qint64 nParts) {
        QStringList c;
        if (parts)
            c << QString::number(nParts);
        if (epargne)
            c << totaux(duType(duJour, QStringLiteral("epargne"), membreId), dec);
        if (solidarite)
            c << totaux(duType(duJour, QStringLiteral("solidarite"), membreId), dec);
        if (sanctions)
            c << totaux(duType(duJour, QStringLiteral("sanction"), membreId), dec)
              << recu::rouge(totaux(duType(duJour, QStringLiteral("amende_due"), membreId), dec));
        return c;
    };
    // Only members with an attendance row are listed, while the TOTAL row sums all the meeting's
    // movements, including any that belong to no listed member.
    for (const Json &m : membres) {
        const QString id = idDe(m, "id");
        detail.rangees << (QStringList{idDe(m, "numero"), json::valeurTexte(m, "nom_complet"),
                               libelleStatutConnu(presences.value(id))}
            + colonnes(id, partsDe.value(id)));
    }
    // Totals: the same sums over every member (an empty id matches all).
    detail.rangees << recu::ligneTotal(
        QStringList{QString(), QStringLiteral("TOTAL"), QString()} + colonnes({}, totalParts));
    blocs << detail;

    // 5. Expenses.
    const Json depenses = duType(duJour, QStringLiteral("depense"));
    // The whole block is left out when the meeting had no expense. Otherwise each amount and the
    // total go through moins, so an expense of 0 shows no sign.
    if (!depenses.empty()) {
        BlocDoc b{.titre = QStringLiteral("Dépenses de la réunion"),
            .entetes = {QStringLiteral("Motif"), QStringLiteral("Montant")}};
        for (const Json &d : depenses)
            b.rangees << QStringList{recu::rouge(caisse::libelleDepense(d)),
                recu::rouge(moins(montant(json::nombre(d, "montant"), json::texte(d, "devise_code"), dec)))};
        b.rangees << recu::ligneTotal({QStringLiteral("TOTAL DES DÉPENSES"), moins(totaux(depenses, dec))}, true);
        blocs << b;
    }

    // 6. What the next meeting was given.
    const QString prochaine = json::texte(bilan, "prochaine_date");
    const QString taches = json::texte(bilan, "taches");
    // Either the date or the tasks is enough to open the block, and each is written only if
    // present.
    if (!prochaine.isEmpty() || !taches.isEmpty()) {
        BlocDoc b{.titre = QStringLiteral("Prochaine réunion et tâches à faire")};
        if (!prochaine.isEmpty())
            b.lignes << LigneDoc{QStringLiteral("Date prévue"), credits::dateFr(prochaine)};
        if (!taches.isEmpty())
            b.notes << taches;
        blocs << b;
    }

    // 7. Closing notes.
    BlocDoc fin;
    const Json &vues = json::champ(bilan, "graves_vues");
    // The warning needs serious alerts and an explicit false in graves_vues. A balance without
    // that field, or with something other than a boolean in it, prints nothing, since nothing
    // shows that the alerts went unacknowledged.
    if (json::nombre(bilan, "graves") > 0 && vues.is_boolean() && !vues.get<bool>())
        fin.notes << QStringLiteral(
            "¤Des alertes graves étaient en cours et n'ont pas été reconnues avant la validation.");
    const QString auteur = recu::caissierNom();
    if (!auteur.isEmpty())
        fin.notes << QStringLiteral("Établi par : ") + auteur;
    fin.notes << QStringLiteral("Réunion verrouillée : les montants ne peuvent plus être modifiés.");
    blocs << fin;

    return DocNuvra{
        .titre = QStringLiteral("Rapport de la réunion n° ") + idDe(reunion, "numero"),
        .sousTitre = dateEtHeure(reunion) + QStringLiteral(" · établi le ") + recu::maintenant(),
        .orgNom = nom,
        .fichier = recu::nomFichier(QStringLiteral("RAPPORT DE LA REUNION ") + idDe(reunion, "numero")
            + QStringLiteral(" - ") + nom + QStringLiteral(" - ") + json::texte(reunion, "date_reunion")),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true,
    };
}

QList<DocNuvra> recusAArchiver(
    const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const QString &reunionId)
{
    // One receipt for each member returned by membresDe. An unknown meeting gives an empty list,
    // and the validation then queues the meeting's operation alone. Each receipt goes through the
    // organisation's full history, so the cost grows with members times movements.
    QList<DocNuvra> docs;
    const Json reunion = reunionDe(bundle, reunionId);
    if (reunion.is_null())
        return docs;
    for (const Json &m : membresDe(bundle, reunionId))
        docs << recuReunion(org, bundle, devises, reunion, m);
    return docs;
}

bool recuEnvoye(const VueDonnees &bundle, const Json &reunion, const Json &membre)
{
    // Finds the archived row by the id derived from the receipt's key. Being archived is not
    // enough: a row whose envoye_le is empty is a receipt still waiting to be sent.
    const QString id = recu::idStable(cleRecuReunion(reunion, membre));
    for (const Json &r : json::listeOuVide(bundle.cles, "rec"))
        if (idDe(r, "id") == id && !json::valeurTexte(r, "envoye_le").isEmpty())
            return true;
    return false;
}

// --- The detail page ---------------------------------------------------------------------

QString comptesPresences(const QHash<QString, QString> &presences)
{
    // Counts the five fixed codes used below; a status with any other code is counted nowhere in
    // this text.
    auto n = [&](const char *code) {
        int c = 0;
        for (const QString &s : presences)
            c += s == QLatin1String(code);
        return QString::number(c);
    };
    return n("present") + QStringLiteral(" présent(s) · ") + n("retard") + QStringLiteral(" en retard · ") + n("excuse")
        + QStringLiteral(" excusé(s) · ") + n("malade") + QStringLiteral(" malade(s) · ") + n("absent")
        + QStringLiteral(" absent(s)");
}

QList<SectionResume> resume(const VueDonnees &bundle, const QString &reference, const QString &reunionId)
{
    QList<SectionResume> sections;
    const QStringList mods = modules(bundle);
    const Json duJour = mouvementsDe(bundle, reunionId);
    const Json depenses = duType(duJour, QStringLiteral("depense"));
    const Json soldes = rapports::soldesParDevise(duJour);
    // One section per currency. Each amount is picked from the per-currency sums, so nothing is
    // converted between sections.
    for (const QString &devise : rapports::devisesDe(duJour, reference)) {
        auto total = [&](const QString &type) {
            return credits::sansResidu(json::nombre(_somme(duType(duJour, type)), u8(devise)));
        };
        SectionResume s{devise,
            QStringLiteral("En ") + devise
                + (devise == reference ? QStringLiteral(" (monnaie principale)")
                                       : QStringLiteral(" (monnaie secondaire)")),
            {}};
        if (mods.contains(QStringLiteral("epargne")))
            s.lignes << LigneResume{QStringLiteral("Épargne"), total(QStringLiteral("epargne"))};
        if (mods.contains(QStringLiteral("solidarite")))
            s.lignes << LigneResume{QStringLiteral("Solidarité"), total(QStringLiteral("solidarite"))};
        if (mods.contains(QStringLiteral("sanctions")))
            s.lignes << LigneResume{QStringLiteral("Sanctions et amendes payées"), total(QStringLiteral("sanction"))};
        // Tests for expenses in any currency, so with expenses in CDF alone the USD section has
        // this line too, at 0.
        if (!depenses.empty())
            s.lignes << LigneResume{QStringLiteral("Dépenses"), total(QStringLiteral("depense")), false, true};
        // Keeps its sign until the colour is chosen: a net of -12.5 is given as 12.5 with rouge
        // set. The residue is removed before that test, so a rounding leftover just below zero is
        // not drawn as a loss.
        const double net = json::nombre(soldes, u8(devise));
        // A negative net is drawn in the losses colour, without its sign.
        s.lignes << LigneResume{.libelle = QStringLiteral("Total encaissé (net)"),
            .valeur = std::abs(net),
            .fort = true,
            .rouge = credits::sansResidu(net) < 0};
        sections << s;
    }
    return sections;
}

QList<LigneCaisse> controleCaisse(const Json &reunion)
{
    QList<LigneCaisse> l;
    const Json caisse = json::carte(bilanDe(reunion), "caisse");
    for (auto it = caisse.begin(); it != caisse.end(); ++it) {
        const QString cle = qs(it.key());
        const Json &e = it.value();
        LigneCaisse c{.cle = cle,
            .libelle = rapports::libCaisse(cle),
            .devise = rapports::deviseCle(cle),
            .attendu = json::nombre(e, "attendu")};
        // A null count means this cash box was not counted: compte stays empty and no gap is
        // worked out, which differs from a count of 0, where the whole expected amount is missing.
        if (!json::estNul(e, "compte")) {
            c.compte = json::nombre(e, "compte");
            c.ecart = *c.compte - c.attendu;
            // Only a gap that survives the removal of the residue is classed. With 100 expected,
            // 95 counted gives -5 and Manque, 103 gives 3 and Excedent. A justification made of
            // blanks is treated as none and shown as "à justifier".
            if (credits::sansResidu(c.ecart) != 0) {
                c.genre = c.ecart > 0 ? LigneCaisse::Excedent : LigneCaisse::Manque;
                const QString j = json::texte(e, "justification").trimmed();
                c.justification = QStringLiteral(" · ") + (j.isEmpty() ? QStringLiteral("à justifier") : j);
            }
        }
        l << c;
    }
    return l;
}

QString titreMembres(int envoyes, int total)
{
    return QStringLiteral("Membres · ") + QString::number(envoyes) + QStringLiteral(" reçu(s) envoyé(s) sur ")
        + QString::number(total) + QStringLiteral(". Touche le nom pour la fiche, l'icône pour le reçu.");
}

QString detailMembre(const VueDonnees &bundle, const QString &reunionId, const QString &membreId, const QString &statut,
    const Decimales &dec)
{
    const QStringList mods = modules(bundle);
    const Json duJour = mouvementsDe(bundle, reunionId);
    QStringList p;
    const QString l = libelleStatutConnu(statut);
    p << (l.isEmpty() ? QStringLiteral("—") : l);
    if (partsUtilisees(bundle))
        p << QString::number(regles::partsALaReunion(
                 bundle.mv, reunionId, membreId, ConfigParts::de(json::champ(bundle.cles, "cfg"))))
                + QStringLiteral(" part(s)");
    // Shown even without a deposit as long as the module is active, so a member who saved nothing
    // is visible as such.
    if (mods.contains(QStringLiteral("epargne")))
        p << QStringLiteral("Épargne ") + totaux(duType(duJour, QStringLiteral("epargne"), membreId), dec);
    // Adds a fragment only when the member has rows of that type. Solidarity also needs its
    // module, whereas fines paid or due appear whatever the modules, so that recorded ones do not
    // vanish when the module is off.
    auto ajouter = [&](const QString &type, const QString &libelle, bool module) {
        const Json rangs = duType(duJour, type, membreId);
        if (module && !rangs.empty())
            p << libelle + totaux(rangs, dec);
    };
    ajouter(QStringLiteral("solidarite"), QStringLiteral("Solidarité "), mods.contains(QStringLiteral("solidarite")));
    ajouter(QStringLiteral("sanction"), QStringLiteral("Sanctions "), true);
    ajouter(QStringLiteral("amende_due"), QStringLiteral("À payer "), true);
    return p.join(QStringLiteral(" · "));
}

// --- The meetings hub --------------------------------------------------------------------

QList<LigneHistorique> historique(const VueDonnees &bundle, const Decimales &dec)
{
    QList<LigneHistorique> l;
    const Json &reun = json::listeOuVide(bundle.cles, "reun");
    const bool epargne = modules(bundle).contains(QStringLiteral("epargne"));
    QHash<QString, QPair<int, int>> presents; // meeting → (present, rows)
    // Tallies attendance for all meetings in one pass, instead of going through the rows again for
    // each meeting listed below.
    for (const Json &p : json::listeOuVide(bundle.cles, "pres")) {
        auto &c = presents[idDe(p, "reunion_id")];
        c.first += regles::estPresent(json::texte(p, "statut"));
        c.second += 1;
    }
    // Grouped by meeting in the same way; savings made outside a meeting belong to no line and are
    // skipped.
    QHash<QString, std::vector<Valeur>> epargnes; // views of the bundle's rows
    for (const Valeur m : bundle.mv)
        if (json::texte(m, "type") == u"epargne" && !json::estNul(m, "reunion_id"))
            epargnes[idDe(m, "reunion_id")].push_back(m);
    // Used for a meeting without savings. Being a named vector of the same type as the stored
    // ones, it lets the choice below refer to either without a copy.
    const std::vector<Valeur> aucune;
    // Walks the list backwards so that its last row comes first. prochaineReunion also takes the
    // last row as the latest meeting, so both depend on the bundle listing meetings from oldest to
    // newest.
    for (auto it = reun.rbegin(); it != reun.rend(); ++it) {
        const Json &r = *it;
        const QString id = idDe(r, "id");
        // A meeting with no attendance row gets the default pair and reads "0 présent(s) sur 0".
        const auto c = presents.value(id);
        LigneHistorique h{.id = id,
            .titre = QStringLiteral("Réunion n° ") + idDe(r, "numero")
                + (json::booleen(r, "en_attente") ? QStringLiteral(" · en attente d'envoi") : QString()),
            .sousTitre = dateEtHeure(r) + QStringLiteral(" · ") + QString::number(c.first)
                + QStringLiteral(" présent(s) sur ") + QString::number(c.second)};
        if (epargne) {
            const auto e = epargnes.constFind(id);
            h.epargne = totaux(Lignes(e == epargnes.cend() ? aucune : *e), dec);
        }
        l << h;
    }
    return l;
}

std::optional<CarteProchaine> prochaineReunion(const VueDonnees &bundle)
{
    const Json &reun = json::listeOuVide(bundle.cles, "reun");
    // Must come before back(), which is undefined on an empty list.
    if (reun.empty())
        return std::nullopt;
    const Json bilan = bilanDe(reun.back());
    const QString taches = json::valeurTexte(bilan, "taches");
    // The tasks decide whether there is a card: a date alone gives none, although the report does
    // print a date without tasks.
    if (taches.isEmpty())
        return std::nullopt;
    const QString date = json::valeurTexte(bilan, "prochaine_date");
    QString titre = QStringLiteral("À faire à la prochaine réunion");
    if (!date.isEmpty())
        titre += QStringLiteral(" (") + credits::dateFr(date) + QLatin1Char(')');
    return CarteProchaine{titre, taches};
}

Json membresActifs(const VueDonnees &bundle)
{
    Json l = Json::array();
    for (const Json &m : json::listeOuVide(bundle.cles, "m")) {
        // Only an explicit false removes a member. A missing or null field counts as active.
        const Json &a = json::champ(m, "actif");
        if (!(a.is_boolean() && !a.get<bool>()))
            l.push_back(m);
    }
    return l;
}

QString ligneEpargneMembre(const VueDonnees &bundle, const QString &reference, const QString &membreId,
    const Decimales &dec, const Json &parts)
{
    // Empty without the savings module. The share counts arrive in parts, keyed by member id, so
    // they are not recomputed for each member; the savings come ready summed from the bundle's
    // "tot".
    if (!modules(bundle).contains(QStringLiteral("epargne")))
        return {};
    const ConfigParts cp = ConfigParts::de(json::champ(bundle.cles, "cfg"));
    QString t = montant(json::nombre(json::champ(bundle.cles, "tot"), u8(membreId)), reference, dec);
    if (cp.utilisable())
        t += QStringLiteral(" · ") + QString::number(json::entier(parts, u8(membreId))) + QStringLiteral(" part(s)");
    return t;
}

QList<Raccourci> raccourcis(const Json &org, const VueDonnees &bundle, int alertes, int aEnvoyer)
{
    const QStringList mods = modules(bundle);
    // Most entries pass two filters: a asks whether the module is active, voit whether this user
    // may see the section. Recording an expense asks for the right to act, through equipe::peut,
    // rather than to see.
    auto a = [&](const char *m) { return mods.contains(QLatin1String(m)); };
    auto voit = [&](const char *s) { return equipe::voit(org, QLatin1String(s)); };
    // Any one of the three modules that handle cash is enough for the expense and funds entries;
    // the cash count further down wants the caisse module itself.
    const bool argent = a("caisse") || a("solidarite") || a("sanctions");
    QList<Raccourci> l;
    if (argent && equipe::peut(org, QStringLiteral("depense")))
        l << Raccourci{
            .texte = QStringLiteral("Dépense"), .page = QString::fromLatin1(raccourciDepense), .alerte = true};
    if (a("credit") && voit("credits"))
        l << Raccourci{
            QStringLiteral("Crédits et remboursements"), QStringLiteral("CreditsPage"), QStringLiteral("credits")};
    if (argent && voit("caisse"))
        l << Raccourci{QStringLiteral("Caisse et fonds"), QStringLiteral("CaissePage"), QStringLiteral("caisse")};
    if (a("caisse") && voit("caisse"))
        l << Raccourci{QStringLiteral("Contrôle de caisse"), QStringLiteral("ComptagePage"), QStringLiteral("caisse")};
    // Alerts and the receipt archive depend on no module, only on what the user may see. Their
    // counter and alert mark appear only above zero, so 3 alerts give "Alertes (3)" and none gives
    // plain "Alertes".
    if (voit("alertes"))
        l << Raccourci{.texte = alertes > 0 ? QStringLiteral("Alertes (%1)").arg(alertes) : QStringLiteral("Alertes"),
            .page = QStringLiteral("AlertesPage"),
            .alerte = alertes > 0};
    if (a("solidarite") && voit("cas_sociaux"))
        l << Raccourci{QStringLiteral("Cas sociaux"), QStringLiteral("CasSociauxPage")};
    if (voit("archive"))
        l << Raccourci{.texte = aEnvoyer > 0 ? QStringLiteral("Archive des reçus (%1 à envoyer)").arg(aEnvoyer)
                                             : QStringLiteral("Archive des reçus"),
            .page = QStringLiteral("ArchiveRecusPage"),
            .rubrique = QStringLiteral("archive"),
            .alerte = aEnvoyer > 0};
    if (a("cloture") && voit("cloture"))
        l << Raccourci{
            QStringLiteral("Clôture du cycle"), QStringLiteral("CloturePage"), QStringLiteral("cloture"), true};
    return l;
}

int recusAEnvoyer(const VueDonnees &bundle)
{
    // Each archived row with an empty envoye_le adds 1. Receipts archived by a validation are
    // written as not sent, so they count here until that field is filled.
    int n = 0;
    for (const Json &r : json::listeOuVide(bundle.cles, "rec"))
        n += json::valeurTexte(r, "envoye_le").isEmpty();
    return n;
}

} // namespace reunions
