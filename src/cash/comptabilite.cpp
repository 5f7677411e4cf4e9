/*
 * Turns the movement rows and the manual entries into a double-entry journal, then draws balances,
 * ledgers and financial statements from it. ecrituresDu is the way in: the type of a movement
 * selects a posting rule, lignesAvec gives its lines as roles of the chart, PlanComptable turns
 * roles into account numbers, and the result is sorted by day. The reading functions then walk
 * that journal for one currency at a time, except the search for unbalanced entries, which takes
 * them all. Amounts are whole minor units, and sums that leave 64 bits are held at a limit and
 * flagged. Entries whose date cannot be read stay in the journal but enter no period.
 */
#include "cash/comptabilite.h"
#include "cash/stockage_journal.h"
#include "base/montant.h"

#include "core/donnees_org.h"
#include "engine/credits.h"
#include "platform/memoire_vive.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <type_traits>
#include <vector>

namespace {

using namespace std::string_view_literals;

// One row of the default chart. The position of a row in kPlanDefaut is the index that
// clesRoles(), indexDe() and m_roles share, so moving a row moves it in all three. The table is
// declared with NombreRoles places: a row left out would leave null pointers at its end.
struct CompteDefaut
{
    const char *role;
    const char *numero;
    const char16_t *libelle;
};

// The default numbering, after the classes of the revised SYSCOHADA plan
// as microfinance institutions adapt it.
constexpr CompteDefaut kPlanDefaut[PlanComptable::NombreRoles] = {
    {"capital", "101", u"Capital (parts sociales, fonds propres)"},
    {"reserves", "106", u"Réserves"},
    {"report", "121", u"Report à nouveau (résultats des exercices précédents)"},
    {"resultat", "131", u"Résultat de l'exercice"},
    {"subventions", "141", u"Fonds reçus des bailleurs (dons, subventions)"},
    {"emprunts", "162", u"Emprunts auprès des bailleurs"},
    {"credits", "201", u"Crédits aux membres"},
    {"epargne", "251", u"Épargne des membres"},
    {"solidarite", "257", u"Fonds de solidarité des membres"},
    {"tontine", "467", u"Tontine : cotisations à reverser"},
    {"attente", "471", u"Opérations à classer"},
    {"banque", "521", u"Banque"},
    {"mobile", "552", u"Mobile Money (monnaie électronique)"},
    {"caisse", "571", u"Caisse (espèces)"},
    {"virements", "585", u"Virements internes entre caisses"},
    {"depenses", "658", u"Dépenses de fonctionnement"},
    {"interets_payes", "671", u"Intérêts payés aux bailleurs"},
    {"frais", "706", u"Frais de dossier sur crédits"},
    {"amendes", "758", u"Amendes et sanctions"},
    {"interets", "771", u"Intérêts sur crédits"},
    {"penalites", "772", u"Intérêts et pénalités de retard"},
};

// The movement types that post, with their accounting label.
enum class Regle {
    Aucune,
    Epargne,
    Retrait,
    Solidarite,
    Sanction,
    Penalite,
    InteretRetard,
    Depense,
    Decaissement,
    RembCapital,
    RembInteret,
    FraisCredit,
    PretRecu,
    SubventionRecue,
    RembBailleur,
    TransfertSortie,
    TransfertEntree,
    CotisationTontine,
    VersementTontine,
    ApportCapital,
    RetraitCapital
};

// Ties a movement type to its posting rule and to the label shown for it.
struct TypeCompta
{
    std::string_view type;
    Regle regle;
    const char16_t *libelle;
};

// The position of a row is also the position of its label in libellesTypesCompta(). A type absent
// from this table posts nothing; "validation" and "annulation" are such types, and
// annulationsEffectives reads them instead.
constexpr TypeCompta kTypes[] = {
    {"epargne"sv, Regle::Epargne, u"Épargne"},
    {"retrait"sv, Regle::Retrait, u"Retrait d'épargne"},
    {"solidarite"sv, Regle::Solidarite, u"Cotisation de solidarité"},
    {"sanction"sv, Regle::Sanction, u"Amende"},
    {"penalite"sv, Regle::Penalite, u"Pénalité"},
    {"interet_retard"sv, Regle::InteretRetard, u"Intérêt de retard"},
    {"depense"sv, Regle::Depense, u"Dépense"},
    {"decaissement_credit"sv, Regle::Decaissement, u"Crédit accordé"},
    {"remboursement_capital"sv, Regle::RembCapital, u"Remboursement du capital"},
    {"remboursement_interet"sv, Regle::RembInteret, u"Intérêt reçu"},
    {"frais_credit"sv, Regle::FraisCredit, u"Frais de dossier"},
    {"pret_recu"sv, Regle::PretRecu, u"Prêt reçu d'un bailleur"},
    {"subvention_recue"sv, Regle::SubventionRecue, u"Fonds reçus d'un bailleur"},
    {"remboursement_bailleur"sv, Regle::RembBailleur, u"Remboursement au bailleur"},
    {"transfert_sortie"sv, Regle::TransfertSortie, u"Transfert (sortie)"},
    {"transfert_entree"sv, Regle::TransfertEntree, u"Transfert (entrée)"},
    {"cotisation_tontine"sv, Regle::CotisationTontine, u"Cotisation de tontine"},
    {"versement_tontine"sv, Regle::VersementTontine, u"Versement de tontine"},
    {"apport_capital"sv, Regle::ApportCapital, u"Apport en capital"},
    {"retrait_capital"sv, Regle::RetraitCapital, u"Retrait de capital"},
};

// The pointer returned leads into kTypes itself, which libelleDe and libelleVers count on to find
// the label. It is null for a type that does not post.
const TypeCompta *typeCompta(std::string_view type)
{
    for (const TypeCompta &t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

// The labels made once, shared by every entry that carries them.
const QList<QString> &libellesTypesCompta()
{
    static const QList<QString> l = []() {
        QList<QString> r;
        for (const TypeCompta &t : kTypes)
            r.append(QString::fromUtf16(t.libelle));
        return r;
    }();
    return l;
}

// The index is a pointer difference, so t has to be an element of kTypes and not a copy of one.
QString libelleDe(const TypeCompta &t)
{
    return libellesTypesCompta().at(&t - kTypes);
}

// 0 is for manual entries, 1 for the movements, 2 for their cancellations. The index doubles as
// the rank within a day: OD, then OP, then AN.
const QString &codeJournal(int i)
{
    static const QString codes[] = {QStringLiteral("OD"), QStringLiteral("OP"), QStringLiteral("AN")};
    return codes[i];
}

// A code outside the three gets rank 3 and so sorts after them.
int rangJournal(const QString &journal)
{
    for (int i = 0; i < 3; ++i)
        if (journal == codeJournal(i))
            return i;
    return 3;
}

Valeur detail(Valeur ligne, std::string_view cle)
{
    return json::trouver(json::trouver(ligne, "details"), cle);
}

QString texteQ(Valeur v)
{
    const std::string t = comptabilite::texteId(v);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// A key present with a value that is not null nor an empty text.
bool present(Valeur ligne, std::string_view cle)
{
    const Valeur v = json::trouver(ligne, cle);
    return !v.is_null() && !(v.is_string() && v.vue().empty());
}

// Null means the id is unknown, which differs from an id known with an empty text; roleTresorerie
// relies on that difference. The pointer leads into the table and lasts as long as its entry.
const QString *chercher(const comptabilite::TableTextes &t, std::string_view cle)
{
    const auto it = t.find(cle);
    return it == t.end() ? nullptr : &it->second;
}

// Text is viewed in place and other values are written to tampon first. The view may therefore
// lead into tampon and ends when that buffer is used again, so two views needed together take two
// buffers.
std::string_view vueTexte(Valeur v, std::string &tampon)
{
    if (v.is_string())
        return v.vue();
    tampon = comptabilite::texteId(v);
    return tampon;
}

// Fills an id to text table from a list of rows. When an id appears twice the later row wins, and
// a null field is stored as an empty text so that the id still counts as known.
void remplir(comptabilite::TableTextes &table, const Json &liste, std::string_view cle, std::string_view champ)
{
    if (!liste.is_array())
        return;
    for (const Json &r : liste) {
        if (!r.is_object())
            continue;
        const std::string id = comptabilite::texteId(json::trouver(Valeur(r), cle));
        const Valeur v = json::trouver(Valeur(r), champ);
        table[id] = v.is_null() ? QString() : json::enTexte(v);
    }
}

// Decimals per currency met, asked once per code.
class Decimales
{
public:
    // The function is kept by reference, so it has to outlive this object; ecrituresDu passes the
    // one held by its context.
    explicit Decimales(const caisse::DecimalesDe &f) : m_f(f) {}
    struct Devise
    {
        std::string code;
        QString texte;
        int decimales = 2;
    };
    // The reference leads into m_devises, which a later call may reallocate: use it before asking
    // for another currency. The search is linear, which suits the few currencies of one
    // organisation.
    const Devise &de(Valeur code)
    {
        std::string tampon;
        const std::string_view c = vueTexte(code, tampon);
        for (const Devise &d : m_devises)
            if (d.code == c)
                return d;
        Devise d;
        d.code = std::string(c);
        d.texte = QString::fromUtf8(c.data(), qsizetype(c.size()));
        // Without a function to ask, a currency is taken to have 2 decimals.
        d.decimales = m_f ? m_f(d.texte) : 2;
        m_devises.push_back(std::move(d));
        return m_devises.back();
    }

private:
    const caisse::DecimalesDe &m_f;
    std::vector<Devise> m_devises;
};

} // namespace

// ---------------------------------------------------------------- chart

const QStringList &PlanComptable::clesRoles()
{
    static const QStringList cles = []() {
        QStringList l;
        for (const CompteDefaut &c : kPlanDefaut)
            l.append(QString::fromLatin1(c.role));
        return l;
    }();
    return cles;
}

// Gives -1 for an unknown role, which de() and compte() test before indexing m_roles.
int PlanComptable::indexDe(const QString &role)
{
    return int(clesRoles().indexOf(role));
}

// A null Json is not an object, so de() applies no override and the defaults come out unchanged.
// Built at the first call, then shared.
const PlanComptable &PlanComptable::parDefaut()
{
    static const PlanComptable p = PlanComptable::de(Json());
    return p;
}

// Starts from a full copy of the defaults and lays the overrides, an object keyed by role, on top.
// The result therefore has each role whatever the overrides contain.
PlanComptable PlanComptable::de(const Json &overrides)
{
    PlanComptable p;
    p.m_roles.reserve(NombreRoles);
    for (const CompteDefaut &c : kPlanDefaut)
        p.m_roles.append({QString::fromLatin1(c.role), QString::fromLatin1(c.numero), QString::fromUtf16(c.libelle)});
    if (overrides.is_object()) {
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const int i = indexDe(qs(it.key()));
            // Roles this chart does not know and values that are not objects are passed over,
            // leaving the defaults in place.
            if (i < 0 || !it.value().is_object())
                continue;
            const Json *n = json::trouver(it.value(), "numero");
            const Json *l = json::trouver(it.value(), "libelle");
            const QString numero = n && !n->is_null() ? json::enTexte(*n).trimmed() : QString();
            const QString libelle = l && !l->is_null() ? json::enTexte(*l).trimmed() : QString();
            // An unusable number drops the whole override, label included: {"numero": "5",
            // "libelle": "X"} changes nothing, since one digit is too short. With a valid number
            // and an empty label, the number changes and the default label stays.
            if (!comptabilite::numeroCompteValide(numero))
                continue;
            p.m_roles[i].numero = numero;
            if (!libelle.isEmpty())
                p.m_roles[i].libelle = libelle;
        }
    }
    // Done after the overrides, so that labels are found by the numbers in force. If two roles
    // share a number, the label of the later role is the one kept.
    for (const Compte &c : p.m_roles)
        p.m_libelles.insert(c.numero, c.libelle);
    return p;
}

QString PlanComptable::compte(const QString &role) const
{
    const int i = indexDe(role);
    return i < 0 ? QString() : m_roles[i].numero;
}

// A number that belongs to no role, as a manual entry may use, falls back on its class. With the
// default chart "605" reads "Charges", and "999", whose first digit has no class label, reads
// "Compte 999".
QString PlanComptable::libelle(const QString &numero) const
{
    const auto it = m_libelles.constFind(numero);
    if (it != m_libelles.cend())
        return *it;
    const QString classe = numero.isEmpty() ? QString() : comptabilite::libelleClasse(numero.front());
    return classe.isEmpty() ? QStringLiteral("Compte ") + numero : classe;
}

QStringList PlanComptable::numeros() const
{
    QStringList n = m_libelles.keys();
    // Numbers are ordered as text, so "1011" stands between "101" and "106", next to its parent
    // account.
    std::sort(n.begin(), n.end());
    return n;
}

namespace comptabilite {

bool numeroCompteValide(const QString &numero)
{
    if (numero.size() < 2 || numero.size() > 10)
        return false;
    // The bounds are written out because QChar::isDigit would also accept the digits of other
    // scripts.
    return std::all_of(numero.begin(), numero.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString libelleClasse(QChar premier)
{
    // 0 and 9 have no label here; PlanComptable::libelle then falls back on the number itself.
    switch (premier.unicode()) {
    case u'1': return QStringLiteral("Capitaux et ressources durables");
    case u'2': return QStringLiteral("Opérations avec les membres");
    case u'3': return QStringLiteral("Stocks");
    case u'4': return QStringLiteral("Tiers");
    case u'5': return QStringLiteral("Trésorerie");
    case u'6': return QStringLiteral("Charges");
    case u'7': return QStringLiteral("Produits");
    case u'8': return QStringLiteral("Autres charges et produits");
    default: return QString();
    }
}

// Gives ids one text form whatever their JSON type: the number 12 and the text "12" both give 12,
// so a row can refer to another in either form. Null gives an empty text.
std::string texteId(Valeur v)
{
    if (v.is_null())
        return {};
    return v.is_string() ? std::string(v.vue()) : v.enJson().dump();
}

} // namespace comptabilite

// ---------------------------------------------------------------- context

ContexteCompta ContexteCompta::depuis(const Json &bundle, caisse::DecimalesDe decimales)
{
    // Gathers once what the posting rules look up for each movement: the chart, the nature of each
    // fund, the type of each box and the names of the members. A list absent from the bundle
    // leaves its table empty, and the rules then use their fallbacks.
    ContexteCompta c;
    const Json *cfg = json::trouver(bundle, "cfg");
    const Json *plan = cfg && cfg->is_object() ? json::trouver(*cfg, "plan_comptable") : nullptr;
    c.plan = PlanComptable::de(plan ? *plan : Json());
    const Json vide = Json::array();
    const Json *fonds = json::trouver(bundle, "fonds");
    const Json *caisses = json::trouver(bundle, "caisses");
    const Json *membres = json::trouver(bundle, "m");
    remplir(c.natureFonds, fonds ? *fonds : vide, "id", "nature");
    remplir(c.typeCaisse, caisses ? *caisses : vide, "id", "type");
    remplir(c.noms, membres ? *membres : vide, "id", "nom_complet");
    c.decimales = std::move(decimales);
    return c;
}

ContexteCompta ContexteCompta::depuis(const DonneesOrg &d, caisse::DecimalesDe decimales)
{
    // A small bundle with the same keys is put together so that both overloads read their data
    // through the same code.
    Json b = Json::object();
    b["cfg"] = d.cfg();
    b["fonds"] = d.fonds();
    b["caisses"] = d.caisses();
    b["m"] = d.membres();
    return depuis(b, std::move(decimales));
}

namespace {

// The treasury role of a movement: the box's type first, then details.canal
// when the box is unknown, else cash.
PlanComptable::Role roleTresorerie(const ContexteCompta &c, Valeur m)
{
    std::string tampon;
    const Valeur idCaisse = json::trouver(m, "caisse_id");
    // A box found in the table decides alone: if its type is neither "banque" nor "mobile_money"
    // the movement is cash, even when details.canal says "banque". The channel counts when there
    // is no box id or when the id is unknown.
    const QString *type = idCaisse.is_null() ? nullptr : chercher(c.typeCaisse, vueTexte(idCaisse, tampon));
    const Valeur canalV = detail(m, "canal");
    const std::string_view canal = canalV.vue();
    if (type ? *type == u"banque" : canal == "banque"sv)
        return PlanComptable::Banque;
    if (type ? *type == u"mobile_money" : canal == "mobile_money"sv)
        return PlanComptable::Mobile;
    return PlanComptable::Caisse;
}

} // namespace

// The reference leads into the chart of this context, so it must not outlive the context.
const QString &ContexteCompta::tresorerie(Valeur m) const
{
    return plan.compte(roleTresorerie(*this, m));
}

// ---------------------------------------------------------------- entries

namespace {

// A checked sum of minor units: none once it leaves 64 bits.
class SommeVerifiee
{
public:
    explicit SommeVerifiee(qint64 depart = 0) : m_total(depart) {}
    void ajouter(qint64 u)
    {
        // Once the total is lost it stays lost. Starting again from a later amount would give a
        // figure that looks right but misses what came before.
        if (m_total)
            m_total = Montant::somme(*m_total, u);
    }
    // a - b added, the difference itself checked.
    void ajouterEcart(qint64 a, qint64 b)
    {
        const std::optional<qint64> d = Montant::difference(a, b);
        if (!d)
            m_total.reset();
        else
            ajouter(*d);
    }
    std::optional<qint64> total() const { return m_total; }
    // The total, or the limit on the side it left by.
    qint64 borne(bool positif) const
    {
        // A held figure is a display value and not a sum. Code that has to tell the two apart
        // looks at total(), as depasse() and totauxDepasses() do.
        return m_total.value_or(positif ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
    }

private:
    std::optional<qint64> m_total = 0;
};

// ecart decides which side counts as positive, and depart is an amount already in hand, which
// totalPassif uses for the results.
template<typename F> SommeVerifiee sommeSoldes(const QList<SoldeCompte> &comptes, F ecart, qint64 depart = 0)
{
    SommeVerifiee s(depart);
    for (const SoldeCompte &c : comptes)
        ecart(s, c);
    return s;
}

// Assets and charges are read as debit less credit, liabilities and income the other way round. An
// account with 500 in debit and 200 in credit gives 300 with the first and -300 with the second.
const auto debitMoinsCredit = [](SommeVerifiee &s, const SoldeCompte &c) { s.ajouterEcart(c.debit, c.credit); };
const auto creditMoinsDebit = [](SommeVerifiee &s, const SoldeCompte &c) { s.ajouterEcart(c.credit, c.debit); };

SommeVerifiee sommeLignes(const QList<LigneEcriture> &lignes, bool debit)
{
    SommeVerifiee s;
    for (const LigneEcriture &l : lignes)
        s.ajouter(debit ? l.debit : l.credit);
    return s;
}

} // namespace

qint64 Ecriture::debit() const
{
    return sommeLignes(lignes, true).borne(true);
}

qint64 Ecriture::credit() const
{
    return sommeLignes(lignes, false).borne(true);
}

// Needed beside debit() and credit(), which return the limit as if it were an amount when a side
// overflows.
bool Ecriture::depasse() const
{
    return !sommeLignes(lignes, true).total() || !sommeLignes(lignes, false).total();
}

qint64 EtatsFinanciers::totalCharges() const
{
    return sommeSoldes(charges, debitMoinsCredit).borne(true);
}

qint64 EtatsFinanciers::totalProduits() const
{
    return sommeSoldes(produits, creditMoinsDebit).borne(true);
}

qint64 EtatsFinanciers::totalActif() const
{
    return sommeSoldes(actif, debitMoinsCredit).borne(true);
}

// The two results are counted as liabilities because etatsFinanciers keeps classes 6 to 8 off the
// balance sheet. With 1000 received in cash, 700 of savings and 300 of interest, the assets are
// 1000 and the liabilities 700 plus a result of 300.
qint64 EtatsFinanciers::totalPassif() const
{
    const std::optional<qint64> resultats = Montant::somme(resultat, resultatAnterieur);
    if (!resultats)
        return std::numeric_limits<qint64>::max();
    return sommeSoldes(passif, creditMoinsDebit, *resultats).borne(true);
}

// Repeats the sums behind the four totals and tells whether one of them left 64 bits. The 0 in the
// last term has no effect: when the two results cannot be added, the second test has already made
// the answer true.
bool EtatsFinanciers::totauxDepasses() const
{
    return depasse || !Montant::somme(resultat, resultatAnterieur) || !sommeSoldes(charges, debitMoinsCredit).total()
        || !sommeSoldes(produits, creditMoinsDebit).total() || !sommeSoldes(actif, debitMoinsCredit).total()
        || !sommeSoldes(passif, creditMoinsDebit, Montant::somme(resultat, resultatAnterieur).value_or(0)).total();
}

namespace comptabilite {

// Reads an amount in minor units whether it is stored as a number or as text. Null and unreadable
// text both give 0, which the posting code treats as nothing to post.
qint64 _u(Valeur valeur, int decimales)
{
    if (const std::optional<double> n = valeur.commeDecimal())
        return credits::_u(*n, decimales);
    if (valeur.is_null())
        return 0;
    // A figure the server stored as text, never typed here.
    return credits::_u(
        credits::lireDecimal(valeur.is_string() ? json::commeTexte(valeur) : json::enTexte(valeur)).value_or(0),
        decimales);
}

// Takes the calendar day as written, with no time zone conversion: "2025-03-31T23:30:00Z" is 31
// March. Each piece is checked by hand, so a partial or badly separated date gives none instead of
// a nearby day.
std::optional<QDate> dateLue(Valeur valeur)
{
    const std::string_view t = valeur.vue();
    // YYYY-MM-DD, then nothing or the time of day of a moment.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    auto chiffres = [&t](size_t debut, size_t n, int &v) {
        v = 0;
        for (size_t i = debut; i < debut + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            v = v * 10 + (t[i] - '0');
        }
        return true;
    };
    int a = 0, m = 0, j = 0;
    if (!chiffres(0, 4, a) || !chiffres(5, 2, m) || !chiffres(8, 2, j))
        return std::nullopt;
    // Without this check a text such as "2025-03-311" would pass as 31 March.
    if (t.size() > 10 && t[10] != 'T' && t[10] != 't' && t[10] != ' ')
        return std::nullopt;
    const QDate d(a, m, j);
    // Digits alone are not enough: 30 February gets this far and is turned away by QDate.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Unlike dateOuRien, this puts an unreadable date on a real day, 1 January 2000. The journal uses
// dateOuRien, so that such a row does not slip into the figures of some period.
QDate _date(Valeur valeur)
{
    return dateLue(valeur).value_or(QDate(2000, 1, 1));
}

Json _m(Valeur valeur)
{
    return valeur.is_object() ? valeur.enJson() : Json::object();
}

QString libelleTypeCompta(const QString &type)
{
    const std::string t = u8(type);
    const TypeCompta *tc = typeCompta(t);
    return tc ? libelleDe(*tc) : type;
}

namespace {

// An entry's day; invalid when the row's date cannot be read.
QDate dateOuRien(Valeur v)
{
    return dateLue(v).value_or(QDate());
}

// The label of a movement written to a text that grows (a QString, or the
// journal's texts): ajouter(QStringView) and ajouterUtf8(std::string_view).
template<typename Sortie> void libelleVers(Sortie &l, Valeur m, const ContexteCompta &c, const TypeCompta *t)
{
    static const QString point = QStringLiteral(" · ");
    if (t)
        l.ajouter(libellesTypesCompta().at(t - kTypes));
    else if (const Valeur type = json::trouver(m, "type"); type.is_string())
        l.ajouterUtf8(type.vue());
    std::string tampon;
    const Valeur membre = json::trouver(m, "membre_id");
    // A member whose id is unknown or whose name is empty is left out, without a separator.
    if (!membre.is_null())
        if (const QString *nom = chercher(c.noms, vueTexte(membre, tampon)); nom && !nom->isEmpty()) {
            l.ajouter(point);
            l.ajouter(*nom);
        }
    // At most one of these keys is shown: the first that is not null ends the search, even when
    // its text is empty. With both "motif" and "categorie" filled, the label carries the motive
    // alone.
    for (const std::string_view cle : {"motif"sv, "categorie"sv, "bailleur"sv}) {
        const Valeur v = detail(m, cle);
        if (v.is_null())
            continue;
        if (v.is_string()) {
            if (!v.vue().empty()) {
                l.ajouter(point);
                l.ajouterUtf8(v.vue());
            }
        } else if (const QString texte = json::enTexte(v); !texte.isEmpty()) {
            l.ajouter(point);
            l.ajouter(texte);
        }
        break;
    }
}

// The QString side of what libelleVers writes to. The journal's Redaction is the other side, so
// _libelleOperation and the journal word a movement the same way.
struct SortieTexte
{
    QString texte;
    void ajouter(QStringView t) { texte += t; }
    void ajouterUtf8(std::string_view t) { texte += QString::fromUtf8(t.data(), qsizetype(t.size())); }
};

} // namespace

QString _libelleOperation(Valeur mouvement, const ContexteCompta &contexte)
{
    SortieTexte l;
    libelleVers(l, mouvement, contexte, typeCompta(json::vue(mouvement, "type")));
    return l.texte;
}

} // namespace comptabilite

namespace {

// A line of a movement's posting: its account as a role of the chart.
struct LigneRole
{
    // Lines name a role and not an account number, so the rules do not depend on how an
    // organisation numbers its chart.
    PlanComptable::Role role;
    qint64 debit = 0;
    qint64 credit = 0;
};

// The lines of one movement: three at most, held in place.
struct LignesRoles
{
    // ajouter does not check the bound. The longest rules, a split expense and a split lender
    // repayment, make two debits and one credit; a rule with a fourth line would need a larger
    // array here and a larger factor in the reservation of ecrituresDu.
    std::array<LigneRole, 3> l{};
    int n = 0;
    void ajouter(PlanComptable::Role role, qint64 debit, qint64 credit) { l[size_t(n++)] = {role, debit, credit}; }
    // One debit and one credit of the same amount, so an entry made this way balances by
    // construction.
    void paire(PlanComptable::Role debit, PlanComptable::Role credit, qint64 a)
    {
        ajouter(debit, a, 0);
        ajouter(credit, 0, a);
    }
};

// The posting rule of one movement whose amount is a (at least 1 unit).
// dec: the decimals of its currency when the caller knows them already.
LignesRoles lignesAvec(Valeur m, const ContexteCompta &c, qint64 a, const TypeCompta *t, std::optional<int> dec)
{
    using R = PlanComptable::Role;
    // t is dereferenced below without a test: both callers leave before this point when the type
    // is unknown or the amount is under 1 unit.
    LignesRoles l;
    // The view leads into the context's table and not into tampon, so it stays valid after the
    // lambda returns. An unknown fund gives an empty nature, which sends savings to the ordinary
    // savings account.
    auto natureFonds = [&m, &c]() -> QStringView {
        std::string tampon;
        const Valeur f = json::trouver(m, "fonds_id");
        const QString *n = f.is_null() ? nullptr : chercher(c.natureFonds, vueTexte(f, tampon));
        return n ? QStringView(*n) : QStringView();
    };
    // Asked for by two rules alone, those that split an amount found in details; the others do not
    // need the decimals.
    auto decimales = [&]() { return dec ? *dec : c.decimales ? c.decimales(json::valeurTexte(m, "devise_code")) : 2; };
    const auto tresorerie = [&]() { return roleTresorerie(c, m); };
    switch (t->regle) {
    // Money paid into a fund of nature "capital" is equity and not a debt to the member. The
    // withdrawal rule makes the same choice, so a deposit and its withdrawal meet on the same
    // account.
    case Regle::Epargne: l.paire(tresorerie(), natureFonds() == u"capital" ? R::Capital : R::Epargne, a); break;
    case Regle::Retrait: l.paire(natureFonds() == u"capital" ? R::Capital : R::Epargne, tresorerie(), a); break;
    case Regle::Solidarite: l.paire(tresorerie(), R::Solidarite, a); break;
    case Regle::Sanction: l.paire(tresorerie(), R::Amendes, a); break;
    // A penalty tied to a credit is income from late payment; one without a credit is an ordinary
    // fine.
    case Regle::Penalite: l.paire(tresorerie(), present(m, "credit_id") ? R::Penalites : R::Amendes, a); break;
    case Regle::InteretRetard: l.paire(tresorerie(), R::Penalites, a); break;
    case Regle::Depense: {
        // When the fund is itself the solidarity fund, the whole expense lowers the pot and
        // sur_solidarite is not read.
        if (natureFonds() == u"solidarite") {
            l.paire(R::Solidarite, tresorerie(), a);
            break;
        }
        // The part paid from the members' solidarity pot (a social aid)
        // lowers that pot; only the rest is a charge of the group.
        const qint64 s = std::clamp<qint64>(comptabilite::_u(detail(m, "sur_solidarite"), decimales()), 0, a);
        if (a - s > 0)
            l.ajouter(R::Depenses, a - s, 0);
        if (s > 0)
            l.ajouter(R::Solidarite, s, 0);
        l.ajouter(tresorerie(), 0, a);
        break;
    }
    case Regle::Decaissement: l.paire(R::Credits, tresorerie(), a); break;
    case Regle::RembCapital: l.paire(tresorerie(), R::Credits, a); break;
    case Regle::RembInteret: l.paire(tresorerie(), R::Interets, a); break;
    case Regle::FraisCredit: l.paire(tresorerie(), R::Frais, a); break;
    case Regle::PretRecu: l.paire(tresorerie(), R::Emprunts, a); break;
    case Regle::SubventionRecue: l.paire(tresorerie(), R::Subventions, a); break;
    case Regle::RembBailleur: {
        // The interest is cut to the range 0 to a in the same way. A repayment of 1000 units with
        // 50 of interest lowers the loan by 950 and charges 50; without "interet" the whole of it
        // lowers the loan.
        const qint64 i = std::clamp<qint64>(comptabilite::_u(detail(m, "interet"), decimales()), 0, a);
        if (a - i > 0)
            l.ajouter(R::Emprunts, a - i, 0);
        if (i > 0)
            l.ajouter(R::InteretsPayes, i, 0);
        l.ajouter(tresorerie(), 0, a);
        break;
    }
    // A transfer without a box, as between two funds, moves no treasury and gets no lines. Between
    // boxes each row posts its own half against Virements: 500 out debits it and 500 in credits
    // it, so the account returns to zero once both are there.
    case Regle::TransfertSortie:
        if (present(m, "caisse_id"))
            l.paire(R::Virements, tresorerie(), a);
        break;
    case Regle::TransfertEntree:
        if (present(m, "caisse_id"))
            l.paire(tresorerie(), R::Virements, a);
        break;
    case Regle::CotisationTontine: l.paire(tresorerie(), R::Tontine, a); break;
    case Regle::VersementTontine: l.paire(R::Tontine, tresorerie(), a); break;
    case Regle::ApportCapital: l.paire(tresorerie(), R::Capital, a); break;
    case Regle::RetraitCapital: l.paire(R::Capital, tresorerie(), a); break;
    case Regle::Aucune: break;
    }
    return l;
}

} // namespace

namespace comptabilite {

// Applies the journal's posting rules to a single movement, with the account numbers filled in.
// The list is empty for a type that does not post, an amount under 1 unit (negative ones included)
// or a transfer without a box.
QList<LigneEcriture> lignesOperation(Valeur mouvement, const ContexteCompta &contexte)
{
    const TypeCompta *t = typeCompta(json::vue(mouvement, "type"));
    if (!t)
        return {};
    const int dec = contexte.decimales ? contexte.decimales(json::valeurTexte(mouvement, "devise_code")) : 2;
    const qint64 a = _u(json::trouver(mouvement, "montant"), dec);
    if (a < 1)
        return {};
    const LignesRoles l = lignesAvec(mouvement, contexte, a, t, dec);
    QList<LigneEcriture> r;
    r.reserve(l.n);
    for (int k = 0; k < l.n; ++k)
        r.append({contexte.plan.compte(l.l[size_t(k)].role), l.l[size_t(k)].debit, l.l[size_t(k)].credit});
    return r;
}

// Maps the id of each cancelled movement to the row that cancels it. Two passes are made because a
// validation may stand before or after the cancellation it speaks of.
QHash<QString, Valeur> annulationsEffectives(const Lignes &mouvements)
{
    QSet<QString> valides, refusees;
    for (const Valeur l : mouvements) {
        if (json::vue(l, "type") != "validation"sv)
            continue;
        const Valeur d = json::trouver(l, "details");
        if (!d.is_object())
            continue;
        if (const Valeur v = json::trouver(d, "valide"); !v.is_null())
            valides.insert(texteQ(v));
        if (const Valeur r = json::trouver(d, "refuse"); !r.is_null())
            refusees.insert(texteQ(r));
    }
    QHash<QString, Valeur> effectives;
    for (const Valeur l : mouvements) {
        if (json::vue(l, "type") != "annulation"sv)
            continue;
        const Valeur d = json::trouver(l, "details");
        const Valeur cible = json::trouver(d, "annule");
        if (cible.is_null() || (cible.is_string() && cible.vue().empty()))
            continue;
        const QString moi = texteQ(json::trouver(l, "id"));
        // A cancellation counts when it is automatic or validated, and a refusal outweighs both.
        // If several hold for the same movement, the last one in the list is kept.
        if ((json::booleen(d, "auto") || valides.contains(moi)) && !refusees.contains(moi))
            effectives.insert(texteQ(cible), l);
    }
    return effectives;
}

} // namespace comptabilite

namespace {

// Date, then journal; the order of building kept between equals (compared
// last). Sorted where they are: no second array of entries, nor of keys.
std::shared_ptr<const JournalComptable::Stockage> trierJournal(std::shared_ptr<JournalComptable::Stockage> s)
{
    // The journal's rank of each code met, looked up once.
    std::vector<int> rangDe;
    // rangDe is indexed by the place of the code in the journal's own table, the value each entry
    // carries, so the comparison below handles no text.
    for (const QString &j : s->journaux)
        rangDe.push_back(rangJournal(j));
    stockage_journal::EntreeJournal *debut = s->entrees.data();
    std::sort(debut, debut + s->entrees.size(),
        [&rangDe](const stockage_journal::EntreeJournal &a, const stockage_journal::EntreeJournal &b) {
            if (a.jour != b.jour)
                return a.jour < b.jour;
            const int ra = rangDe[a.journal], rb = rangDe[b.journal];
            return ra != rb ? ra < rb : a.ordre < b.ordre;
        });
    return s;
}

} // namespace

namespace comptabilite {

// Builds the whole journal. The cancellations are resolved first, then each movement is written,
// directly followed by its reversal if it has one, then the manual entries, and the sort comes
// last. Movements that give no lines leave no entry, and neither do their cancellations.
JournalComptable ecrituresDu(const Lignes &mouvements, const ContexteCompta &contexte, const Json &ecritures)
{
    const QHash<QString, Valeur> annulees = annulationsEffectives(mouvements);
    // The cancelled ids looked up by their UTF-8 text, as the rows give
    // them: no text made per movement. (An id that is not ASCII is looked
    // up as a text, as it always was.)
    std::unordered_map<std::string, Valeur, HachageVue, std::equal_to<>> annuleesUtf8;
    for (auto it = annulees.cbegin(); it != annulees.cend(); ++it)
        annuleesUtf8.emplace(u8(it.key()), it.value());
    // Gives the row that cancels this id, or none. tampon may be overwritten, so a view made from
    // it earlier is no longer valid after the call.
    const auto annulation = [&](Valeur id, std::string &tampon) -> std::optional<Valeur> {
        if (annulees.isEmpty())
            return std::nullopt;
        const std::string_view t = vueTexte(id, tampon);
        if (std::all_of(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; })) {
            const auto it = annuleesUtf8.find(t);
            return it == annuleesUtf8.end() ? std::nullopt : std::optional<Valeur>(it->second);
        }
        const auto it = annulees.constFind(QString::fromUtf8(t.data(), qsizetype(t.size())));
        return it == annulees.cend() ? std::nullopt : std::optional<Valeur>(*it);
    };
    Decimales decimales(contexte.decimales);
    const qsizetype nManuelles = ecritures.is_array() ? qsizetype(ecritures.size()) : 0;
    const qsizetype nMouvements = qsizetype(mouvements.size());
    // At most three lines a movement (its reversal as many); pages not
    // written cost nothing.
    stockage_journal::Redaction r(
        nMouvements + annulees.size() + nManuelles, 3 * (nMouvements + annulees.size()) + 4 * nManuelles);
    // The place of each role's account in the journal's table, found once so that a line costs an
    // array read. Accounts that receive no line do not show up in the balances, because Cumul
    // lists those it has seen.
    std::array<quint32, PlanComptable::NombreRoles> comptesRoles{};
    for (int k = 0; k < PlanComptable::NombreRoles; ++k)
        comptesRoles[size_t(k)] = r.compte(contexte.plan.compte(PlanComptable::Role(k)));
    const quint16 od = r.journal(codeJournal(0)), op = r.journal(codeJournal(1)), an = r.journal(codeJournal(2));
    static const QString prefixeAnnulation = QStringLiteral("Annulation · ");
    std::string tampon;
    for (const Valeur m : mouvements) {
        const TypeCompta *t = typeCompta(json::vue(m, "type"));
        if (!t)
            continue;
        const Valeur code = json::trouver(m, "devise_code");
        const auto &devise = decimales.de(code);
        const qint64 a = _u(json::trouver(m, "montant"), devise.decimales);
        if (a < 1)
            continue;
        // The known decimals are passed on when the code is a text. For another type they were
        // asked with the form texteId gives, while lignesAvec reads the code with
        // json::valeurTexte, so it is left to ask for itself.
        const LignesRoles lignes =
            lignesAvec(m, contexte, a, t, code.is_string() ? std::optional<int>(devise.decimales) : std::nullopt);
        if (lignes.n == 0)
            continue;
        const quint16 d = r.devise(devise.texte);
        const Valeur id = json::trouver(m, "id");
        // The calls follow a fixed order, here and in the two blocks below: commencer, the text of
        // the id, finId, the label, the lines, finir. The id and the label go through the same
        // ajouter functions, and finId is what separates them.
        stockage_journal::EntreeJournal e =
            r.commencer(dateOuRien(json::trouver(m, "date_mouvement")).toJulianDay(), d, op);
        r.ajouterUtf8(vueTexte(id, tampon));
        r.finId(e);
        libelleVers(r, m, contexte, t);
        for (int k = 0; k < lignes.n; ++k) {
            const LigneRole &l = lignes.l[size_t(k)];
            r.ligne(comptesRoles[l.role], l.debit, l.credit);
        }
        r.finir(e);
        const std::optional<Valeur> inverse = annulation(id, tampon);
        if (!inverse)
            continue;
        // The reversal bears the day and id of the cancelling row, not those of the movement.
        // Savings of 1000 recorded on 5 March and cancelled on 2 April stay in the March balance
        // and go out in April, so a past period keeps its figures.
        stockage_journal::EntreeJournal x =
            r.commencer(dateOuRien(json::trouver(*inverse, "date_mouvement")).toJulianDay(), d, an);
        r.ajouterUtf8(vueTexte(json::trouver(*inverse, "id"), tampon));
        r.finId(x);
        r.ajouter(prefixeAnnulation);
        // Reuses the text already written for e, so the label is not worked out twice.
        r.copierLibelle(e);
        // The same lines with debit and credit exchanged, so the movement and its reversal add up
        // to zero on each account.
        for (int k = 0; k < lignes.n; ++k) {
            const LigneRole &l = lignes.l[size_t(k)];
            r.ligne(comptesRoles[l.role], l.credit, l.debit);
        }
        r.finir(x);
    }
    if (ecritures.is_array()) {
        // Manual entries are taken as stored, whether or not they balance; ecrituresDesequilibrees
        // is what brings out those that do not. No minimum amount applies here.
        for (const Json &row : ecritures) {
            const Valeur ligne(row);
            const auto &devise = decimales.de(json::trouver(ligne, "devise_code"));
            stockage_journal::EntreeJournal e = r.commencer(
                dateOuRien(json::trouver(ligne, "date_ecriture")).toJulianDay(), r.devise(devise.texte), od);
            r.ajouterUtf8(vueTexte(json::trouver(ligne, "id"), tampon));
            r.finId(e);
            const Valeur libelle = json::trouver(ligne, "libelle");
            r.ajouter(libelle.is_null() ? QStringLiteral("Écriture") : json::enTexte(libelle));
            const Valeur piece = json::trouver(ligne, "piece");
            if (piece.is_string() && !piece.vue().empty()) {
                r.ajouter(QStringLiteral(" · pièce "));
                r.ajouterUtf8(piece.vue());
            }
            const Valeur lignes = json::trouver(ligne, "lignes");
            if (lignes.is_array() && lignes.json()) {
                for (const Json &l : *lignes.json()) {
                    const Valeur vl(l);
                    const Valeur compte = json::trouver(vl, "compte");
                    // The account is the number as entered and need not belong to the chart;
                    // PlanComptable::libelle then names it by its class.
                    r.ligne(r.compte(compte.is_null() ? QString() : json::enTexte(compte)),
                        _u(json::trouver(vl, "debit"), devise.decimales),
                        _u(json::trouver(vl, "credit"), devise.decimales));
                }
            }
            r.finir(e);
        }
    }
    return JournalComptable(trierJournal(r.fin()));
}

} // namespace comptabilite

namespace {

// Totals per account, by the account's place in the journal's table,
// sorted as text at the end.
class Cumul
{
public:
    // One slot per account of the journal's table, and none without a storage, so entries may be
    // added only when there is one. The callers see to it by looking for the currency first, which
    // gives -1 without a storage.
    explicit Cumul(const JournalComptable::Stockage *s) : m_s(s), m_comptes(s ? size_t(s->comptes.size()) : 0) {}
    void ajouter(quint32 compte, qint64 debit, qint64 credit)
    {
        Total &t = m_comptes[compte];
        // Tells an account that moved from one that did not: an account whose movements cancel out
        // is still listed, an untouched one is not.
        t.vu = true;
        const std::optional<qint64> d = Montant::somme(t.debit, debit), c = Montant::somme(t.credit, credit);
        m_depasse = m_depasse || !d || !c;
        // The account is held at the maximum on the side that overflowed, while m_depasse records
        // that the figures can no longer be taken as exact.
        t.debit = d.value_or(std::numeric_limits<qint64>::max());
        t.credit = c.value_or(std::numeric_limits<qint64>::max());
    }
    void ajouter(const stockage_journal::EntreeJournal &e)
    {
        const stockage_journal::LigneJournal *l = m_s->lignesDe(e);
        for (quint32 k = 0; k < e.nombreLignes; ++k)
            ajouter(l[k].compte, l[k].debit, l[k].credit);
    }
    // Another's totals added, account by account.
    void ajouter(const Cumul &autre)
    {
        // Accounts are matched by their place in the table, so both objects must come from the
        // same journal.
        for (size_t k = 0; k < autre.m_comptes.size(); ++k)
            if (autre.m_comptes[k].vu)
                ajouter(quint32(k), autre.m_comptes[k].debit, autre.m_comptes[k].credit);
    }
    // A sum beyond 64-bit units: that account is held at the limit.
    bool depasse() const { return m_depasse; }
    QList<SoldeCompte> tries() const
    {
        QList<SoldeCompte> r;
        for (size_t k = 0; k < m_comptes.size(); ++k)
            if (m_comptes[k].vu)
                r.append({m_s->comptes.at(qsizetype(k)), m_comptes[k].debit, m_comptes[k].credit});
        std::sort(r.begin(), r.end(), [](const SoldeCompte &a, const SoldeCompte &b) { return a.compte < b.compte; });
        return r;
    }

private:
    struct Total
    {
        qint64 debit = 0;
        qint64 credit = 0;
        bool vu = false;
    };
    const JournalComptable::Stockage *m_s;
    std::vector<Total> m_comptes;
    bool m_depasse = false;
};

// The place of the currency in the journal's table, or -1 (no entry has it).
qsizetype placeDevise(const JournalComptable &j, const QString &devise)
{
    return j.stockage() ? JournalComptable::Stockage::place(j.stockage()->devises, devise) : -1;
}

// Adds up the entries of one currency whose day satisfies garder. A currency the journal does not
// know gives an empty list.
template<typename Garder> QList<SoldeCompte> cumuler(const JournalComptable &j, const QString &devise, Garder garder)
{
    Cumul c(j.stockage());
    const qsizetype d = placeDevise(j, devise);
    if (d < 0)
        return {};
    stockage_journal::parcourir(j, [&](const stockage_journal::EntreeJournal &e, qsizetype) {
        if (e.devise != d)
            return;
        const QDate date = QDate::fromJulianDay(e.jour);
        // Validity is tested before garder because an invalid QDate compares as earlier than real
        // days and would pass a test such as d <= au.
        if (date.isValid() && garder(date))
            c.ajouter(e);
    });
    return c.tries();
}

} // namespace

namespace comptabilite {

// The entries counted here are missing from the balances, ledgers and statements; this number lets
// a page say so.
qsizetype datesIllisibles(const JournalComptable &ecritures, const QString &devise)
{
    const qsizetype d = placeDevise(ecritures, devise);
    qsizetype n = 0;
    if (d >= 0)
        stockage_journal::parcourir(ecritures, [&](const stockage_journal::EntreeJournal &e, qsizetype) {
            n += e.devise == d && !QDate::fromJulianDay(e.jour).isValid();
        });
    return n;
}

// Classes 6, 7 and 8 make up the result of a period. The other accounts, including one with an
// empty number, belong to the balance sheet.
bool _gestion(const QString &compte)
{
    if (compte.isEmpty())
        return false;
    const QChar c = compte.front();
    return c == u'6' || c == u'7' || c == u'8';
}

// Both bounds are included. Without du, the totals run from the start of the journal.
QList<SoldeCompte> balance(
    const JournalComptable &ecritures, const QString &devise, const QDate &au, std::optional<QDate> du)
{
    return cumuler(ecritures, devise, [&au, &du](const QDate &d) { return d <= au && (!du || d >= *du); });
}

// The day itself is left out, so this is the opening balance of a ledger that starts on date. It
// is 0 when the journal knows neither entry in that currency nor line on that account.
qint64 soldeAvant(const JournalComptable &ecritures, const QString &devise, const QString &compte, const QDate &date)
{
    SommeVerifiee s;
    const qsizetype d = placeDevise(ecritures, devise);
    const qsizetype k =
        ecritures.stockage() ? JournalComptable::Stockage::place(ecritures.stockage()->comptes, compte) : -1;
    if (d < 0 || k < 0)
        return s.borne(true);
    const JournalComptable::Stockage *st = ecritures.stockage();
    stockage_journal::parcourir(ecritures, [&](const stockage_journal::EntreeJournal &e, qsizetype) {
        const QDate jour = QDate::fromJulianDay(e.jour);
        if (e.devise != d || !jour.isValid() || !(jour < date))
            return;
        const stockage_journal::LigneJournal *l = st->lignesDe(e);
        // All the lines are examined, since one entry may touch the same account more than once.
        for (quint32 i = 0; i < e.nombreLignes; ++i)
            if (l[i].compte == quint32(k))
                s.ajouterEcart(l[i].debit, l[i].credit);
    });
    return s.borne(true);
}

// Lists the lines of one account with the balance after each. It depends on the journal being
// sorted by day, otherwise the running balance would not follow time.
QList<LigneGrandLivre> grandLivre(
    const JournalComptable &ecritures, const QString &devise, const QString &compte, const QDate &au, const QDate &du)
{
    QList<LigneGrandLivre> r;
    SommeVerifiee courant;
    const qsizetype d = placeDevise(ecritures, devise);
    const qsizetype k =
        ecritures.stockage() ? JournalComptable::Stockage::place(ecritures.stockage()->comptes, compte) : -1;
    if (d < 0 || k < 0)
        return r;
    const JournalComptable::Stockage *st = ecritures.stockage();
    stockage_journal::parcourir(ecritures, [&](const stockage_journal::EntreeJournal &e, qsizetype i) {
        const QDate jour = QDate::fromJulianDay(e.jour);
        if (e.devise != d || !jour.isValid() || jour > au)
            return;
        const stockage_journal::LigneJournal *l = st->lignesDe(e);
        for (quint32 x = 0; x < e.nombreLignes; ++x) {
            if (l[x].compte != quint32(k))
                continue;
            // The balance also takes in the lines before du, which are not listed. With 300
            // accumulated before du and a first debit of 200 in the period, the first row shows
            // 500, in line with the 300 soldeAvant gives for du.
            courant.ajouterEcart(l[x].debit, l[x].credit);
            if (jour >= du)
                r.append({ecritures.vue(i), st->ligne(e, x), courant.borne(true)});
        }
    });
    return r;
}

// Draws the income statement from the period du to au and the balance sheet from all that was
// posted up to au. The result before du is kept apart, so the balance sheet can show it beside
// that of the period.
EtatsFinanciers etatsFinanciers(
    const JournalComptable &ecritures, const QString &devise, const QDate &au, const QDate &du)
{
    // One pass: the period and what comes before it; the balance sheet at
    // the end date is their sum.
    Cumul dansPeriode(ecritures.stockage()), anterieur(ecritures.stockage());
    qsizetype illisibles = 0;
    const qsizetype d = placeDevise(ecritures, devise);
    if (d >= 0)
        stockage_journal::parcourir(ecritures, [&](const stockage_journal::EntreeJournal &e, qsizetype) {
            if (e.devise != d)
                return;
            // In no period, never on a day of its own choosing: counted, so
            // that the figures say they miss it.
            const QDate jour = QDate::fromJulianDay(e.jour);
            if (!jour.isValid()) {
                ++illisibles;
                return;
            }
            // The second test matters when du falls after au. With au on 31 March and du on 1 May,
            // an entry of 15 April comes before du and is still counted in anterieur.
            if (jour > au && jour >= du)
                return;
            (jour < du ? anterieur : dansPeriode).ajouter(e);
        });
    const QList<SoldeCompte> periode = dansPeriode.tries();
    const QList<SoldeCompte> avant = anterieur.tries();
    QList<SoldeCompte> cloture;
    bool clotureDepasse = false;
    // For a period in the usual order, what precedes it plus what is in it is exactly what stands
    // up to au. When du is after au, anterieur holds days beyond au, so the balance is computed
    // again from the journal.
    if (du <= au) {
        Cumul total = anterieur;
        total.ajouter(dansPeriode);
        cloture = total.tries();
        clotureDepasse = total.depasse();
    } else {
        cloture = balance(ecritures, devise, au); // a period that ends before it starts
    }
    EtatsFinanciers ef;
    ef.datesIllisibles = illisibles;
    ef.depasse = dansPeriode.depasse() || anterieur.depasse() || clotureDepasse;
    for (const SoldeCompte &s : periode) {
        const QChar c = s.compte.isEmpty() ? QChar() : s.compte.front();
        // Class 8 mixes charges and income, so its side follows its balance: 500 in debit against
        // 200 in credit is a charge, the reverse is income. Classes 6 and 7 keep their side even
        // with an unusual balance, which then counts as negative.
        if (c == u'6' || (c == u'8' && s.debit > s.credit))
            ef.charges.append(s);
        else if (c == u'7' || c == u'8')
            ef.produits.append(s);
    }
    const SommeVerifiee produits = sommeSoldes(ef.produits, creditMoinsDebit),
                        charges = sommeSoldes(ef.charges, debitMoinsCredit);
    // The result is income less charges. If it cannot be computed it is stored as 0 with depasse
    // set, so depasse has to be read before the figure is trusted.
    const std::optional<qint64> resultat =
        produits.total() && charges.total() ? Montant::difference(*produits.total(), *charges.total()) : std::nullopt;
    ef.depasse = ef.depasse || !resultat;
    ef.resultat = resultat.value_or(0);
    SommeVerifiee anterieurs;
    // Income and charges from before du are reduced to one figure, because the balance sheet below
    // leaves those accounts out and would not balance without them.
    for (const SoldeCompte &s : avant)
        if (_gestion(s.compte))
            anterieurs.ajouterEcart(s.credit, s.debit);
    ef.depasse = ef.depasse || !anterieurs.total();
    ef.resultatAnterieur = anterieurs.total().value_or(0);
    for (const SoldeCompte &s : cloture) {
        // Accounts of classes 6 to 8 are already represented by the two results, and an account at
        // zero has nothing to show.
        if (_gestion(s.compte) || s.debit == s.credit)
            continue;
        const QChar c = s.compte.isEmpty() ? QChar() : s.compte.front();
        // Class 1 stays among the liabilities even with a debit balance, which then lowers their
        // total, and class 3 stays among the assets. The rest follow their balance: a bank account
        // with more credit than debit is listed as a liability.
        if (c == u'1')
            ef.passif.append(s);
        else if (c == u'3' || s.debit > s.credit)
            ef.actif.append(s);
        else
            ef.passif.append(s);
    }
    return ef;
}

// Entries made from movements balance by construction, so this is about the manual ones. All
// currencies are covered, as are entries with an unreadable date, which the other reports leave
// out.
QList<Ecriture> ecrituresDesequilibrees(const JournalComptable &ecritures)
{
    QList<Ecriture> r;
    const JournalComptable::Stockage *s = ecritures.stockage();
    stockage_journal::parcourir(ecritures, [&](const stockage_journal::EntreeJournal &e, qsizetype) {
        SommeVerifiee debit, credit;
        const stockage_journal::LigneJournal *l = s->lignesDe(e);
        for (quint32 k = 0; k < e.nombreLignes; ++k) {
            debit.ajouter(l[k].debit);
            credit.ajouter(l[k].credit);
        }
        // An entry whose side overflows is listed too, since two sums held at the limit would look
        // equal.
        if (!debit.total() || !credit.total() || debit.borne(true) != credit.borne(true))
            r.append(s->copie(e));
    });
    return r;
}

QList<LignePlan> lignesPlan(const Json &surcharges)
{
    const PlanComptable p = PlanComptable::de(surcharges);
    const PlanComptable &defaut = PlanComptable::parDefaut();
    QList<LignePlan> l;
    for (qsizetype i = 0; i < p.roles().size(); ++i) {
        const PlanComptable::Compte &c = p.roles()[i];
        // The default number is read at the same index because both charts are built in the order
        // of kPlanDefaut.
        l.append({c.role, c.numero, c.libelle, surcharges.is_object() && surcharges.contains(u8(c.role)),
            defaut.roles()[i].numero});
    }
    // Sorted as text, as in numeros(); roles that share a number keep the order of the chart.
    std::stable_sort(l.begin(), l.end(), [](const LignePlan &a, const LignePlan &b) { return a.numero < b.numero; });
    return l;
}

// An empty text means the number is accepted. It is compared with the chart in force, so once
// "caisse" has moved from 571 to 572, 571 is free for another role, and a role may be given its
// own number again.
QString erreurNumero(const Json &surcharges, const QString &role, const QString &saisi)
{
    const QString numero = saisi.trimmed();
    if (!numeroCompteValide(numero))
        return QStringLiteral("Numéro de 2 à 10 chiffres.");
    // (Named: a range over a member of a temporary reads freed memory.)
    const PlanComptable plan = PlanComptable::de(surcharges);
    for (const PlanComptable::Compte &c : plan.roles())
        if (c.role != role && c.numero == numero)
            return QStringLiteral("Ce numéro est déjà utilisé par un autre compte.");
    return QString();
}

// Stores the override without checking it. erreurNumero has to be called before, because
// PlanComptable::de ignores an override whose number is not valid. An empty label is stored as
// such and reads back as the default one.
Json avecCompte(const Json &surcharges, const QString &role, const QString &numero, const QString &libelle)
{
    Json s = surcharges.is_object() ? surcharges : Json::object();
    s[u8(role)] = Json{{"numero", u8(numero.trimmed())}, {"libelle", u8(libelle.trimmed())}};
    return s;
}

// Leaves the other settings as they are and replaces the whole set of overrides under the key
// ContexteCompta::depuis reads. Without usable overrides an empty object is stored, which brings
// back the default chart.
Json cfgAvecPlan(const Json &cfg, const Json &surcharges)
{
    Json c = cfg.is_object() ? cfg : Json::object();
    c["plan_comptable"] = surcharges.is_object() ? surcharges : Json::object();
    return c;
}

} // namespace comptabilite
