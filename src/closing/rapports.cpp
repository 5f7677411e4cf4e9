/*
 * Turns movement lists and closing results into printable blocks of titles, lines and table rows,
 * with nothing stored between calls. For the financial summary, blocsBilan groups movements by
 * currency and heading in a single pass, blocsDevise prints each currency and hands back its
 * balance, and those balances feed the last block. A member's situation can start from raw rows or
 * from an organisation's bundle; both paths gather closing sections, loan debts and movements,
 * then meet in situationDe, so the wording and rules exist once. Decimal sums go through
 * credits::sansResidu before a sign is chosen, while share-out figures stay integer minor units
 * until formatted.
 */
#include "closing/rapports.h"

#include "base/horloge.h"
#include "cash/journal.h"
#include "core/donnees_org.h"
#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "engine/regles.h"

#include <algorithm>
#include <array>
#include <string_view>

using namespace std::string_view_literals;

namespace rapports {

namespace {

// Glued straight onto an amount, with no space added at the call sites, unlike the literal "+ "
// used for positive amounts.
const QString &moins = kSigneMoins;

// The headings of the summary table, in printing order.
constexpr std::array<std::string_view, 15> entrees = {"epargne"sv, "solidarite"sv, "sanction"sv, "amendes_reglees"sv,
    "penalite"sv, "remboursement_capital"sv, "remboursement_interet"sv, "interet_retard"sv, "pret_recu"sv,
    "subvention_recue"sv, "cotisation_tontine"sv, "transfert_entree"sv, "apport_capital"sv, "frais_credit"sv,
    "autre"sv};
// A heading reaches the table and its totals only through this list or the one above, so a new
// type of movement needs an entry in one of them to be printed.
constexpr std::array<std::string_view, 8> sorties = {"retrait"sv, "depense"sv, "aide_sociale"sv,
    "decaissement_credit"sv, "transfert_sortie"sv, "remboursement_bailleur"sv, "versement_tontine"sv,
    "retrait_capital"sv};
// This is the subset of the entries that counts as profit. It is looked up only while entrees is
// being walked, so a heading added here must be in entrees too or it has no effect. Savings and
// capital raise the balance but are not a gain.
constexpr std::array<std::string_view, 6> gains = {
    "remboursement_interet"sv, "interet_retard"sv, "penalite"sv, "sanction"sv, "amendes_reglees"sv, "frais_credit"sv};
// Likewise a subset of sorties: a withdrawal or a loan paid out lowers the balance without being a
// loss.
constexpr std::array<std::string_view, 2> pertes = {"depense"sv, "aide_sociale"sv};

template<std::size_t N> bool parmi(const std::array<std::string_view, N> &liste, const QString &cle)
{
    // The UTF-8 copy needs a name of its own because the string_view compared below points into
    // it.
    const std::string c = u8(cle);
    return std::find(liste.begin(), liste.end(), std::string_view(c)) != liste.end();
}

// One heading of one currency: how many movements and their summed amount.
struct Cumul
{
    qint64 nombre = 0;
    double montant = 0.0;
};

// The two tables of one currency, each in order of first appearance.
struct Cumuls
{
    // Headings that moved money go to argent and feed the table and totals; neutral ones go to
    // memo and end up as notes, outside every total.
    caisse::ParCle<Cumul> argent;
    caisse::ParCle<Cumul> memo;
};

bool negatif(double x)
{
    // The residue is dropped before the test, so a sum such as −0.000001 is not shown in red as a
    // loss.
    return credits::sansResidu(x) < 0;
}

} // namespace

// --- Financial summary ----------------------------------------------------

QString _cleRubrique(const Json &mouvement)
{
    // The type is refined by the details only when these are a map; otherwise the movement keeps
    // its plain type as heading.
    const QString type = json::valeurTexte(mouvement, "type");
    const Json &details = json::champ(mouvement, "details");
    if (details.is_object()) {
        // The flag must be the JSON value true itself. A text "true" leaves the movement under
        // "sanction".
        if (type == u"sanction" && json::champ(details, "dette") == Json(true))
            return QStringLiteral("amendes_reglees");
        // The mere presence of a non-null "cas" is enough here; its content is not looked at.
        if (type == u"depense" && !json::estNul(details, "cas"))
            return QStringLiteral("aide_sociale");
    }
    return type;
}

QString libelleRubrique(const QString &cle)
{
    if (cle == u"amendes_reglees")
        return QStringLiteral("Amendes réglées");
    if (cle == u"aide_sociale")
        return QStringLiteral("Aides sociales (cas sociaux)");
    // A type without a label prints its raw key, so the row can still be identified instead of
    // showing a blank cell.
    const QString libelle = journal::libelleType(cle);
    return libelle.isEmpty() ? cle : libelle;
}

// A total of decimal amounts written with its sign: a residue is 0, never
// "+ -0,00" or "− -0,00".
QString _plus(const QString &code, int decimales, double x)
{
    // The sign is fixed and x is written as it comes, so callers pass a magnitude. When the sign
    // is not known beforehand, _signe chooses.
    return QStringLiteral("+ ") + Montant::texteDe(credits::sansResidu(x), code, decimales);
}

QString _moins(const QString &code, int decimales, double x)
{
    return moins + Montant::texteDe(credits::sansResidu(x), code, decimales);
}

QString _signe(const QString &code, int decimales, double x)
{
    // The sign is decided on the cleaned value, and a negative one is negated so that it is not
    // written twice: −1250 reaches _moins as 1250. Exactly 0 goes to _plus.
    const double v = credits::sansResidu(x);
    return v >= 0 ? _plus(code, decimales, v) : _moins(code, decimales, -v);
}

QStringList devisesDe(const Json &mouvements, const QString &deviseReference)
{
    return cloture::devisesDesListes({Lignes(mouvements)}, deviseReference);
}

Json soldesParDevise(Lignes mouvements)
{
    // Sums stay per currency and are never mixed: an inflow of 100 and an outflow of 30 in the
    // same currency leave 70 there. This works on the raw type, not on the heading from
    // _cleRubrique.
    caisse::ParCle<double> soldes;
    if (mouvements.is_array())
        for (const Valeur m : mouvements) {
            const QString type = json::valeurTexte(m, "type");
            if (credits::estNeutre(type))
                continue;
            const double montant = json::nombre(m, "montant");
            soldes[json::valeurTexte(m, "devise_code")] += credits::estSortie(type) ? -montant : montant;
        }
    Json r = Json::object();
    // The residue is removed once, on the finished sum; doing it at each addition could lose small
    // amounts that add up.
    for (const auto &[code, solde] : soldes)
        r[u8(code)] = credits::sansResidu(solde);
    return r;
}

QString deviseCle(const QString &cle)
{
    // For "solidarite|CDF" the last bar is at index 10, so the text from index 11, "CDF", is
    // returned. A key without a bar is taken to be the currency code itself.
    const qsizetype i = cle.lastIndexOf(QLatin1Char('|'));
    return i < 0 ? cle : cle.mid(i + 1);
}

namespace {

// The summary table and the result block of one currency; its balance goes
// to solde.
QList<BlocDoc> blocsDevise(
    const QString &m, int d, bool reference, const Cumuls &c, const QString &titre, double &solde)
{
    QList<QStringList> rangees;
    double totalEntrees = 0, totalSorties = 0, totalGains = 0, totalPertes = 0;
    // Walking the fixed list rather than the map gives the same row order in every report, and a
    // heading with no movement simply leaves no row.
    for (std::string_view r : entrees) {
        const QString cle = QString::fromLatin1(r.data(), qsizetype(r.size()));
        if (const Cumul *x = c.argent.trouver(cle)) {
            rangees << QStringList{libelleRubrique(cle), QString::number(x->nombre), _plus(m, d, x->montant)};
            totalEntrees += x->montant;
            if (parmi(gains, cle))
                totalGains += x->montant;
        }
    }
    // Outflow amounts are accumulated as positive magnitudes; the minus sign is added in the text
    // and the subtraction is made once, below.
    for (std::string_view r : sorties) {
        const QString cle = QString::fromLatin1(r.data(), qsizetype(r.size()));
        if (const Cumul *x = c.argent.trouver(cle)) {
            rangees << QStringList{recu::rouge(libelleRubrique(cle)), recu::rouge(QString::number(x->nombre)),
                recu::rouge(_moins(m, d, x->montant))};
            totalSorties += x->montant;
            if (parmi(pertes, cle))
                totalPertes += x->montant;
        }
    }
    // The balance goes back to the caller unrounded, so the conversion in the last block starts
    // from the full decimal value.
    solde = totalEntrees - totalSorties;
    rangees << recu::ligneTotal({QStringLiteral("TOTAL DES ENTRÉES"), QString(), _plus(m, d, totalEntrees)});
    rangees << recu::ligneTotal({QStringLiteral("TOTAL DES SORTIES"), QString(), _moins(m, d, totalSorties)}, true);
    rangees << recu::ligneTotal(
        {QStringLiteral("SOLDE (entrées − sorties)"), QString(), _signe(m, d, solde)}, negatif(solde));

    // Memo headings follow their order of first appearance, and their amounts carry no sign since
    // they change neither the balance nor the result.
    QStringList notes;
    for (const auto &[cle, x] : c.memo)
        notes << QStringLiteral("Pour mémoire (pas d'argent échangé) : ") + libelleRubrique(cle) + QStringLiteral(" · ")
                + QString::number(x.nombre) + QStringLiteral(" · ")
                + Montant::texteDe(credits::sansResidu(x.montant), m, d);

    // The result differs from the balance. With savings of 1000, interest of 120, a penalty of 10
    // and an expense of 50, the entries are 1130 and the balance 1080, but the gains are 130 and
    // the result is 80. A result of 0 is worded as a gain.
    const double resultat = totalGains - totalPertes;
    const bool perte = negatif(resultat);
    return {
        BlocDoc{.titre = titre + QStringLiteral(" en ") + m
                + (reference ? QStringLiteral(" (monnaie principale)") : QString()),
            .entetes = {QStringLiteral("Rubrique"), QStringLiteral("Nb"), QStringLiteral("Montant")},
            .rangees = rangees,
            .notes = notes},
        BlocDoc{.titre = QStringLiteral("Résultat en ") + m,
            .lignes = {LigneDoc{QStringLiteral("Gains (intérêts, pénalités, sanctions)"), _plus(m, d, totalGains)},
                LigneDoc{QStringLiteral("Pertes (dépenses et aides sociales)"), _moins(m, d, totalPertes), false, true},
                LigneDoc{perte ? QStringLiteral("PERTE de la période") : QStringLiteral("GAIN de la période"),
                    _signe(m, d, resultat), true, perte}}},
    };
}

} // namespace

QList<BlocDoc> blocsBilan(const Json &mouvements, const QString &deviseReference, const caisse::DecimalesDe &decimales,
    const InfoDevises *devises, const QString &titre)
{
    // An empty function is accepted and means 2 decimals for every currency.
    const auto decimalesDe = [&](const QString &code) { return decimales ? decimales(code) : 2; };
    // One pass over the movements, kept per currency.
    caisse::ParCle<Cumuls> parDevise;
    if (mouvements.is_array())
        for (const Json &mv : mouvements) {
            const QString cle = _cleRubrique(mv);
            Cumuls &c = parDevise[json::valeurTexte(mv, "devise_code")];
            // The neutral test is made on the refined heading, so a settled fine is sorted as
            // "amendes_reglees" and not as "sanction". Indexing creates the entry at zero on first
            // use.
            Cumul &x = credits::estNeutre(cle) ? c.memo[cle] : c.argent[cle];
            x.nombre += 1;
            x.montant += json::nombre(mv, "montant");
        }

    // The codes come from the same movements as the pass above, which is what allows the unchecked
    // dereference of trouver(m) in the loop. Taking codes from another list would break that.
    const QStringList codes = devisesDe(mouvements, deviseReference);
    QList<BlocDoc> blocs;
    QList<double> soldes;
    for (const QString &m : codes) {
        double solde = 0;
        blocs << blocsDevise(m, decimalesDe(m), m == deviseReference, *parDevise.trouver(m), titre, solde);
        // Kept in step with codes: soldes[i] is the balance of codes[i], and the last block relies
        // on the shared index.
        soldes << solde;
    }
    // With a single currency the last block would only repeat the balance already printed.
    if (codes.size() < 2)
        return blocs;

    BlocDoc total{.titre = QStringLiteral("Total par monnaie")};
    // An empty optional means that no equivalent can be given. Without devises it starts empty and
    // the conversion is not attempted.
    std::optional<double> equivalent = devises ? std::optional<double>(0.0) : std::nullopt;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &m = codes[i];
        total.lignes << LigneDoc{QStringLiteral("Solde en ") + m
                + (m == deviseReference ? QStringLiteral(" (monnaie principale)")
                                        : QStringLiteral(" (monnaie secondaire)")),
            _signe(m, decimalesDe(m), soldes[i]), true, negatif(soldes[i])};
        if (equivalent) {
            const std::optional<double> converti = devises->convertir(soldes[i], m, deviseReference);
            // One missing rate empties the total for good, because the test above then skips the
            // remaining currencies. A partial sum would look like a complete one.
            equivalent = converti ? std::optional<double>(*equivalent + *converti) : std::nullopt;
        }
    }
    if (equivalent)
        total.lignes << LigneDoc{
            QStringLiteral("Équivalent total en ") + deviseReference + QStringLiteral(" (taux enregistrés)"),
            _signe(deviseReference, decimalesDe(deviseReference), *equivalent), true, negatif(*equivalent)};
    blocs << total;
    return blocs;
}

// --- Member situation and share-out ----------------------------------------

namespace {

bool estFrais(std::string_view type)
{
    // Tested on the raw type, so a settled fine counts here through "sanction". Solidarity
    // payments are a cost to the member, although they are not among the gains of the summary.
    return type == "sanction"sv || type == "penalite"sv || type == "remboursement_interet"sv
        || type == "interet_retard"sv || type == "solidarite"sv;
}

// The fees the member paid in one currency since the cycle start, in minor
// units (every date counts without a cycle start).
qint64 fraisPayes(const Lignes &mouvements, const QString &membreId, const QString &devise, int decimales,
    const std::optional<QString> &debut)
{
    // Converted once before the loop, so the rows are compared as UTF-8 without building a QString
    // for each.
    const std::string id = u8(membreId), code = u8(devise);
    qint64 total = 0;
    if (!mouvements.is_array())
        return 0;
    for (const Valeur m : mouvements) {
        if (json::vue(m, "membre_id") != id || json::vue(m, "devise_code") != code || !estFrais(json::vue(m, "type")))
            continue;
        // Dates are compared as text, which follows time only for year-first strings such as
        // "2024-03-01". A movement dated exactly on the cycle start is counted.
        if (debut && json::valeurTexte(m, "date_mouvement") < *debut)
            continue;
        // Each amount is brought to minor units before being added, so the total is an exact
        // integer that can be set against the closing's shares: 12.50 with 2 decimals adds 1250.
        total += credits::_u(json::nombre(m, "montant"), decimales);
    }
    return total;
}

const LigneCloture *ligneDe(const SectionCloture &s, const QString &membreId)
{
    // The result points into the section's own list, so the section must outlive its use. Null
    // tells the caller that the member has no line in this currency.
    for (const LigneCloture &l : s.lignes)
        if (json::valeurTexte(l.membre, "id") == membreId)
            return &l;
    return nullptr;
}

} // namespace

namespace {

// The lines of the situation from what was computed for it: the closing's
// sections, what the member owes on loans, and the movements that may be the
// member's (every movement, or fewer: only the member's are read).
SituationMembre situationDe(const QList<SectionCloture> &sections, const Json &dus, const Lignes &mv,
    const std::optional<QString> &debut, const QString &reference, const QString &membreId)
{
    // Fines due are worked out from the rows given, then narrowed to this member's map of currency
    // to amount. The rows must therefore hold at least all of the member's movements.
    const Json amendes = json::carte(regles::amendesDues(mv), u8(membreId));

    SituationMembre s;
    const auto ajouter = [](QList<LigneDoc> &l, QString libelle, QString valeur, bool gras = false,
                             bool rouge = false) {
        l << LigneDoc{std::move(libelle), std::move(valeur), gras, rouge};
    };
    for (const SectionCloture &section : sections) {
        const LigneCloture *ligne = ligneDe(section, membreId);
        if (!ligne)
            continue;
        const QString &m = section.devise;
        const int d = section.decimales;
        // The currency is named in the labels as soon as there are two sections, even if one of
        // them is then skipped for this member.
        const QString sfx = sections.size() >= 2 ? QStringLiteral(" en ") + m : QString();
        const qint64 frais = fraisPayes(mv, membreId, m, d, debut);
        const qint64 part = ligne->partBenefices + ligne->partSolidarite;
        // Loans and fines are added as decimals and cleaned together, so a rounding remainder does
        // not produce a line saying that the member owes money.
        const double du = credits::sansResidu(json::nombre(dus, u8(m)) + json::nombre(amendes, u8(m)));
        // A currency in which the member has no savings, fees, share or debt is left out entirely,
        // rather than shown as a row of zeros.
        if (ligne->epargne == 0 && frais == 0 && part == 0 && du <= 0)
            continue;
        const auto montant = [&](qint64 u) { return Montant(u, m, d).texte(); };
        // The headline sets the estimated share against the fees, in minor units. A profit share
        // of 4000 and a solidarity share of 1000 less fees of 1200 give 3800, printed as a gain of
        // 38,00 with 2 decimals. Savings are the member's own money and do not enter it.
        const qint64 net = part - frais;
        if (net > 0)
            ajouter(s.resume, QStringLiteral("VOUS GAGNEZ") + sfx, QStringLiteral("+ ") + montant(net), true);
        else if (net < 0)
            ajouter(s.resume, QStringLiteral("VOUS PERDEZ") + sfx, moins + montant(-net), true, true);
        else
            ajouter(s.resume, QStringLiteral("SITUATION STABLE") + sfx,
                QStringLiteral("ni gain ni perte pour le moment"), true);
        // The debt is a statement of its own and is not taken off the gain above, so a member can
        // read both that they gain and that they owe.
        if (du > 0)
            ajouter(
                s.resume, QStringLiteral("VOUS DEVEZ À L'ORGANISATION") + sfx, Montant::texteDe(du, m, d), true, true);
        ajouter(s.details, QStringLiteral("Votre épargne") + sfx, montant(ligne->epargne));
        // Share counts mean something only when the section is divided by shares.
        if (section.parParts)
            ajouter(s.details, QStringLiteral("Vos parts") + sfx,
                QString::number(ligne->parts) + QStringLiteral(" (") + cloture::_pct(ligne->parts, section.totalParts)
                    + QStringLiteral(" du total)"));
        ajouter(s.details, QStringLiteral("Votre part des gains estimée") + sfx, QStringLiteral("+ ") + montant(part));
        if (frais > 0)
            ajouter(s.details, QStringLiteral("Frais payés (intérêts, pénalités, sanctions, solidarité)") + sfx,
                moins + montant(frais), false, true);
        ajouter(s.details, QStringLiteral("Vous percevriez à la clôture") + sfx, montant(ligne->aPercevoir), true);
    }
    // Reached when every section was skipped or there was none: the block still opens with a
    // statement instead of being empty.
    if (s.resume.isEmpty())
        ajouter(s.resume, QStringLiteral("SITUATION STABLE"), QStringLiteral("aucune opération pour le moment"), true);
    // Without a section no currency would be named, so the reference one is shown.
    if (sections.isEmpty())
        ajouter(s.details, QStringLiteral("Monnaie"), reference);
    return s;
}

} // namespace

SituationMembre situationMembre(const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises,
    const QString &membreId, const QDateTime &maintenant)
{
    const Lignes &mv = donnees.mv;
    // Sections and loan debts are computed for the same instant, so the two halves of the
    // situation agree with each other.
    const QList<SectionCloture> sections = sectionsDe(organisation, donnees, devises, maintenant);
    const Json dus = credits::resteDuMembre(
        membreId, json::listeOuVide(donnees.cles, "cr"), mv, caisse::decimalesDe(devises), maintenant);
    return situationDe(sections, dus, mv, regles::debutCycle(json::champ(donnees.cles, "cfg")),
        json::valeurTexte(organisation, "devise_reference"), membreId);
}

SituationMembre situationMembre(const Json &organisation, const DonneesOrg &d, const InfoDevises *devises,
    const QString &membreId, const QDateTime &maintenant)
{
    const QList<SectionCloture> sections =
        cloture::sections(d, devises, json::valeurTexte(organisation, "devise_reference"), maintenant);
    // The bundle's own overload is used for the loans; the filtered rows below serve the fines and
    // fees alone.
    const Json dus = credits::resteDuMembre(membreId, d, caisse::decimalesDe(devises), maintenant);
    // The fines and fees read the member's movements only: the member's id
    // as any value's text, as the fines are counted by.
    const std::string id = u8(membreId);
    // Narrowing the rows first does not change the result, since situationDe reads the member's
    // movements only.
    std::vector<Valeur> siens;
    for (const Valeur m : d.mouvements()) {
        const Valeur membre = json::champ(m, "membre_id");
        // Text ids are compared directly and other non-null values by their text, so a numeric 7
        // matches the member "7". A null id belongs to nobody.
        if (membre.is_string() ? membre.vue() == id : !membre.is_null() && u8(json::enTexte(membre)) == id)
            siens.push_back(m);
    }
    return situationDe(sections, dus, Lignes(siens), regles::debutCycle(json::champ(d.cles(), "cfg")),
        json::valeurTexte(organisation, "devise_reference"), membreId);
}

SituationMembre situationMembre(
    const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises, const QString &membreId)
{
    // Reads the clock once and passes it on, so the whole computation shares one instant.
    return situationMembre(organisation, donnees, devises, membreId, Horloge::maintenant());
}

BlocDoc blocPartMembre(const SectionCloture &section, const LigneCloture &ligne, const std::optional<QString> &titre)
{
    // An optional is used so that a title given as empty text is kept; only an absent one is
    // replaced by number, name and currency.
    BlocDoc b{.titre = titre ? *titre
                             : json::valeurTexte(ligne.membre, "numero") + QStringLiteral(". ")
                + json::valeurTexte(ligne.membre, "nom_complet") + QStringLiteral(" · ") + section.devise};
    if (section.parParts) {
        // The value of one share is in minor units, so the product below is exact: 12 shares at
        // 2500 make 30000, and section.n formats both figures.
        const qint64 v = cloture::valeurPart(section);
        b.lignes << LigneDoc{QStringLiteral("Nombre de parts"),
            QString::number(ligne.parts) + QStringLiteral(" sur ") + QString::number(section.totalParts)
                + QStringLiteral(" (") + cloture::_pct(ligne.parts, section.totalParts) + QStringLiteral(" du total)")};
        b.lignes << LigneDoc{QStringLiteral("Valeur de ses parts en fin de cycle"),
            QString::number(ligne.parts) + QStringLiteral(" × ") + section.n(v) + QStringLiteral(" = ")
                + section.n(ligne.parts * v)};
    }
    b.lignes << LigneDoc{QStringLiteral("Épargne versée pendant le cycle"), section.n(ligne.epargne)};
    b.lignes << LigneDoc{
        QStringLiteral("Intérêts et gains reçus (sa part)"), QStringLiteral("+ ") + section.n(ligne.partBenefices)};
    b.lignes << LigneDoc{
        QStringLiteral("Part du fonds de solidarité"), QStringLiteral("+ ") + section.n(ligne.partSolidarite)};
    // Deductions and remaining debt get a line only when they are positive, so a member without
    // arrears does not see zero lines in red.
    if (ligne.deduit > 0)
        b.lignes << LigneDoc{
            QStringLiteral("Impayés déduits de l'épargne"), moins + section.n(ligne.deduit), false, true};
    b.lignes << LigneDoc{QStringLiteral("TOTAL À PERCEVOIR"), section.n(ligne.aPercevoir), true};
    if (ligne.resteDu > 0)
        b.lignes << LigneDoc{QStringLiteral("Reste dû à l'organisation"), section.n(ligne.resteDu), false, true};
    return b;
}

// --- Cash control, punctuality, closing sections -----------------------------

bool estCaisseSolidarite(const QString &cle)
{
    // The bar is part of the prefix, so a key that merely begins with the word does not match.
    return cle.startsWith(QLatin1String("solidarite|"));
}

QString libCaisse(const QString &cle)
{
    // Whatever is not a solidarity key is labelled as the main cash box, including a key without a
    // bar.
    return (estCaisseSolidarite(cle) ? QStringLiteral("Caisse de solidarité · ")
                                     : QStringLiteral("Caisse principale · "))
        + deviseCle(cle);
}

QString _celluleCompte(std::optional<double> compte, const QString &code, int decimales)
{
    // The optional separates a box counted at 0, which prints an amount, from one that was not
    // counted.
    return compte ? Montant::texteDe(*compte, code, decimales) : recu::rouge(QStringLiteral("non compté"));
}

QString _celluleJustification(const Json &controle)
{
    // Trimming comes before the test, so a justification made of spaces still shows as to be
    // justified.
    const QString j = json::texte(controle, "justification").trimmed();
    return j.isEmpty() ? recu::rouge(QStringLiteral("à justifier")) : j;
}

BlocDoc blocCaisse(const Json &bilan, const caisse::DecimalesDe &decimales)
{
    const QString titre = QStringLiteral("Contrôle de caisse");
    const Json &caisses = json::champ(bilan, "caisse");
    // An absent map and an empty one are treated alike: the block holds a red note and no table.
    if (!caisses.is_object() || caisses.empty())
        return BlocDoc{.titre = titre,
            .notes = {recu::rouge(QStringLiteral("Contrôle de caisse non effectué pour cette réunion."))}};

    QList<QStringList> rangees;
    for (const auto &[k, valeur] : caisses.items()) {
        const QString cle = qs(k);
        const QString m = deviseCle(cle);
        // The decimals depend on the currency in the key, so boxes of different currencies can
        // share one table.
        const int d = decimales ? decimales(m) : 2;
        const Json &e = valeur; // the readers give defaults when it is not a map
        const auto somme = [&](double x) { return Montant::texteDe(x, m, d); };
        const double attendu = json::nombre(e, "attendu");
        const QString justification = json::texte(e, "justification").trimmed();
        QStringList r{libCaisse(cle), somme(attendu)};
        const std::optional<double> compte = json::commeNombre(json::champ(e, "compte"));
        r << _celluleCompte(compte, m, d);
        if (!compte) {
            // With no counted amount there is no gap to compute. Its cell stays blank and a
            // justification is shown if there is one, but not asked for.
            r << QString() << justification;
        } else {
            // A count of 98500 against 100000 expected gives −1500, written in red as a shortfall
            // of 1500. Cleaning the difference is what makes the exact test against 0 below valid:
            // 0.3 counted for 0.1 + 0.2 is no gap.
            const double ecart = credits::sansResidu(*compte - attendu);
            if (ecart == 0)
                r << QStringLiteral("Aucun écart") << QString();
            else
                r << (ecart > 0 ? QStringLiteral("+ ") + somme(ecart) + QStringLiteral(" (excédent)")
                                : recu::rouge(moins + somme(-ecart) + QStringLiteral(" (manque)")))
                  << _celluleJustification(e);
        }
        rangees << r;
    }
    return BlocDoc{.titre = titre,
        .entetes = {QStringLiteral("Caisse"), QStringLiteral("Montant attendu"), QStringLiteral("Montant compté"),
            QStringLiteral("Écart"), QStringLiteral("Justification")},
        .rangees = rangees,
        .notes = {QStringLiteral("Montant attendu = argent encaissé pendant la réunion moins les dépenses payées.")}};
}

BlocDoc blocPonctualite(const Json &comptes)
{
    // The array sets the printing order. Labels are UTF-8 bytes, hence the fromUtf8 below.
    static const std::array<std::pair<const char *, const char *>, 5> statuts = {{{"present", "Présent"},
        {"retard", "En retard"}, {"excuse", "Absent excusé"}, {"malade", "Malade"}, {"absent", "Absent injustifié"}}};
    // The total is taken over the whole map, so a status outside the five listed also counts in
    // it, though it gets no line.
    qint64 total = 0;
    if (comptes.is_object())
        for (const auto &e : comptes.items())
            total += json::entier(comptes, e.key());
    BlocDoc b{.titre = QStringLiteral("Ponctualité au cours du cycle")};
    for (const auto &[statut, libelle] : statuts) {
        const qint64 n = json::entier(comptes, statut);
        // A status missing from the map prints as 0, and the red is reserved for at least one
        // unjustified absence.
        b.lignes << LigneDoc{
            QString::fromUtf8(libelle), QString::number(n), false, std::string_view(statut) == "absent"sv && n > 0};
    }
    // Arriving late counts as attending. With 8 present, 2 late, 1 excused and 1 absent, the line
    // reads "10 sur 12".
    const qint64 suivies = json::entier(comptes, "present") + json::entier(comptes, "retard");
    b.lignes << LigneDoc{QStringLiteral("Réunions suivies"),
        QString::number(suivies) + QStringLiteral(" sur ") + QString::number(total), true};
    return b;
}

QList<SectionCloture> sectionsDe(
    const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises, const QDateTime &maintenant)
{
    // The reference currency is read from the organisation here, so callers need not extract it.
    return cloture::sections(donnees, devises, json::valeurTexte(organisation, "devise_reference"), maintenant);
}

QList<SectionCloture> sectionsDe(const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises)
{
    // For callers with no instant of their own; one that also computes other dated figures should
    // pass the same maintenant to both.
    return sectionsDe(organisation, donnees, devises, Horloge::maintenant());
}

} // namespace rapports

BlocDoc SituationMembre::bloc() const
{
    // The headlines come first because the details explain them. Both lists are copied, so the
    // situation can still be used afterwards.
    return BlocDoc{.titre = QStringLiteral("VOTRE SITUATION"), .lignes = resume + details};
}
