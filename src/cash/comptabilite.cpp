#include "cash/comptabilite.h"
#include "base/montant.h"

#include "core/donnees_org.h"
#include "engine/credits.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

namespace {

using namespace std::string_view_literals;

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

struct TypeCompta
{
    std::string_view type;
    Regle regle;
    const char16_t *libelle;
};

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

QString libelleDe(const TypeCompta &t)
{
    return libellesTypesCompta().at(&t - kTypes);
}

const QString &codeJournal(int i)
{
    static const QString codes[] = {QStringLiteral("OD"), QStringLiteral("OP"), QStringLiteral("AN")};
    return codes[i];
}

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

const QString *chercher(const comptabilite::TableTextes &t, std::string_view cle)
{
    const auto it = t.find(cle);
    return it == t.end() ? nullptr : &it->second;
}

std::string_view vueTexte(Valeur v, std::string &tampon)
{
    if (v.is_string())
        return v.vue();
    tampon = comptabilite::texteId(v);
    return tampon;
}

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
    explicit Decimales(const caisse::DecimalesDe &f) : m_f(f) {}
    struct Devise
    {
        std::string code;
        QString texte;
        int decimales = 2;
    };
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
        d.decimales = m_f ? m_f(d.texte) : 2;
        m_devises.push_back(std::move(d));
        return m_devises.back();
    }

private:
    const caisse::DecimalesDe &m_f;
    std::vector<Devise> m_devises;
};

QList<LigneEcriture> lignesAvec(Valeur m, const ContexteCompta &c, qint64 a, const TypeCompta *t);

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

int PlanComptable::indexDe(const QString &role)
{
    return int(clesRoles().indexOf(role));
}

const PlanComptable &PlanComptable::parDefaut()
{
    static const PlanComptable p = PlanComptable::de(Json());
    return p;
}

PlanComptable PlanComptable::de(const Json &overrides)
{
    PlanComptable p;
    p.m_roles.reserve(NombreRoles);
    for (const CompteDefaut &c : kPlanDefaut)
        p.m_roles.append({QString::fromLatin1(c.role), QString::fromLatin1(c.numero), QString::fromUtf16(c.libelle)});
    if (overrides.is_object()) {
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const int i = indexDe(qs(it.key()));
            if (i < 0 || !it.value().is_object())
                continue;
            const Json *n = json::trouver(it.value(), "numero");
            const Json *l = json::trouver(it.value(), "libelle");
            const QString numero = n && !n->is_null() ? json::enTexte(*n).trimmed() : QString();
            const QString libelle = l && !l->is_null() ? json::enTexte(*l).trimmed() : QString();
            if (!comptabilite::numeroCompteValide(numero))
                continue;
            p.m_roles[i].numero = numero;
            if (!libelle.isEmpty())
                p.m_roles[i].libelle = libelle;
        }
    }
    for (const Compte &c : p.m_roles)
        p.m_libelles.insert(c.numero, c.libelle);
    return p;
}

QString PlanComptable::compte(const QString &role) const
{
    const int i = indexDe(role);
    return i < 0 ? QString() : m_roles[i].numero;
}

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
    std::sort(n.begin(), n.end());
    return n;
}

namespace comptabilite {

bool numeroCompteValide(const QString &numero)
{
    if (numero.size() < 2 || numero.size() > 10)
        return false;
    return std::all_of(numero.begin(), numero.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString libelleClasse(QChar premier)
{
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
    Json b = Json::object();
    b["cfg"] = d.cfg();
    b["fonds"] = d.fonds();
    b["caisses"] = d.caisses();
    b["m"] = d.membres();
    return depuis(b, std::move(decimales));
}

const QString &ContexteCompta::tresorerie(Valeur m) const
{
    std::string tampon;
    const Valeur idCaisse = json::trouver(m, "caisse_id");
    const QString *type = idCaisse.is_null() ? nullptr : chercher(typeCaisse, vueTexte(idCaisse, tampon));
    const Valeur canalV = detail(m, "canal");
    const std::string_view canal = canalV.vue();
    if (type ? *type == u"banque" : canal == "banque"sv)
        return plan.compte(PlanComptable::Banque);
    if (type ? *type == u"mobile_money" : canal == "mobile_money"sv)
        return plan.compte(PlanComptable::Mobile);
    return plan.compte(PlanComptable::Caisse);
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
        return m_total.value_or(positif ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
    }

private:
    std::optional<qint64> m_total = 0;
};

template<typename F> SommeVerifiee sommeSoldes(const QList<SoldeCompte> &comptes, F ecart, qint64 depart = 0)
{
    SommeVerifiee s(depart);
    for (const SoldeCompte &c : comptes)
        ecart(s, c);
    return s;
}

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

qint64 EtatsFinanciers::totalPassif() const
{
    const std::optional<qint64> resultats = Montant::somme(resultat, resultatAnterieur);
    if (!resultats)
        return std::numeric_limits<qint64>::max();
    return sommeSoldes(passif, creditMoinsDebit, *resultats).borne(true);
}

bool EtatsFinanciers::totauxDepasses() const
{
    return depasse || !Montant::somme(resultat, resultatAnterieur) || !sommeSoldes(charges, debitMoinsCredit).total()
        || !sommeSoldes(produits, creditMoinsDebit).total() || !sommeSoldes(actif, debitMoinsCredit).total()
        || !sommeSoldes(passif, creditMoinsDebit, Montant::somme(resultat, resultatAnterieur).value_or(0)).total();
}

namespace comptabilite {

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
    if (t.size() > 10 && t[10] != 'T' && t[10] != 't' && t[10] != ' ')
        return std::nullopt;
    const QDate d(a, m, j);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QDate _date(Valeur valeur)
{
    return dateLue(valeur).value_or(QDate(2000, 1, 1));
}

qsizetype datesIllisibles(const QList<Ecriture> &ecritures, const QString &devise)
{
    return std::count_if(ecritures.cbegin(), ecritures.cend(),
        [&devise](const Ecriture &e) { return e.devise == devise && !e.date.isValid(); });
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

QString libelleAvec(Valeur m, const ContexteCompta &c, const TypeCompta *t)
{
    QString l = t ? libelleDe(*t) : json::commeTexte(json::trouver(m, "type"));
    std::string tampon;
    const Valeur membre = json::trouver(m, "membre_id");
    if (!membre.is_null())
        if (const QString *nom = chercher(c.noms, vueTexte(membre, tampon)); nom && !nom->isEmpty())
            l += QStringLiteral(" · ") + *nom;
    for (const std::string_view cle : {"motif"sv, "categorie"sv, "bailleur"sv}) {
        const Valeur v = detail(m, cle);
        if (v.is_null())
            continue;
        const QString texte = v.is_string() ? json::commeTexte(v) : json::enTexte(v);
        if (!texte.isEmpty())
            l += QStringLiteral(" · ") + texte;
        break;
    }
    return l;
}

} // namespace

QString _libelleOperation(Valeur mouvement, const ContexteCompta &contexte)
{
    return libelleAvec(mouvement, contexte, typeCompta(json::vue(mouvement, "type")));
}

} // namespace comptabilite

namespace {

// The posting rule of one movement whose amount is a (at least 1 unit).
QList<LigneEcriture> lignesAvec(Valeur m, const ContexteCompta &c, qint64 a, const TypeCompta *t)
{
    using R = PlanComptable::Role;
    const PlanComptable &p = c.plan;
    auto paire = [a](const QString &debit, const QString &credit) {
        return QList<LigneEcriture>{{debit, a, 0}, {credit, 0, a}};
    };
    auto natureFonds = [&m, &c]() -> QString {
        std::string tampon;
        const Valeur f = json::trouver(m, "fonds_id");
        const QString *n = f.is_null() ? nullptr : chercher(c.natureFonds, vueTexte(f, tampon));
        return n ? *n : QString();
    };
    switch (t->regle) {
    case Regle::Epargne: return paire(c.tresorerie(m), p.compte(natureFonds() == u"capital" ? R::Capital : R::Epargne));
    case Regle::Retrait: return paire(p.compte(natureFonds() == u"capital" ? R::Capital : R::Epargne), c.tresorerie(m));
    case Regle::Solidarite: return paire(c.tresorerie(m), p.compte(R::Solidarite));
    case Regle::Sanction: return paire(c.tresorerie(m), p.compte(R::Amendes));
    case Regle::Penalite: return paire(c.tresorerie(m), p.compte(present(m, "credit_id") ? R::Penalites : R::Amendes));
    case Regle::InteretRetard: return paire(c.tresorerie(m), p.compte(R::Penalites));
    case Regle::Depense: {
        if (natureFonds() == u"solidarite")
            return paire(p.compte(R::Solidarite), c.tresorerie(m));
        // The part paid from the members' solidarity pot (a social aid)
        // lowers that pot; only the rest is a charge of the group.
        const int dec = c.decimales ? c.decimales(json::valeurTexte(m, "devise_code")) : 2;
        const qint64 s = std::clamp<qint64>(comptabilite::_u(detail(m, "sur_solidarite"), dec), 0, a);
        QList<LigneEcriture> l;
        if (a - s > 0)
            l.append({p.compte(R::Depenses), a - s, 0});
        if (s > 0)
            l.append({p.compte(R::Solidarite), s, 0});
        l.append({c.tresorerie(m), 0, a});
        return l;
    }
    case Regle::Decaissement: return paire(p.compte(R::Credits), c.tresorerie(m));
    case Regle::RembCapital: return paire(c.tresorerie(m), p.compte(R::Credits));
    case Regle::RembInteret: return paire(c.tresorerie(m), p.compte(R::Interets));
    case Regle::FraisCredit: return paire(c.tresorerie(m), p.compte(R::Frais));
    case Regle::PretRecu: return paire(c.tresorerie(m), p.compte(R::Emprunts));
    case Regle::SubventionRecue: return paire(c.tresorerie(m), p.compte(R::Subventions));
    case Regle::RembBailleur: {
        const int dec = c.decimales ? c.decimales(json::valeurTexte(m, "devise_code")) : 2;
        const qint64 i = std::clamp<qint64>(comptabilite::_u(detail(m, "interet"), dec), 0, a);
        QList<LigneEcriture> l;
        if (a - i > 0)
            l.append({p.compte(R::Emprunts), a - i, 0});
        if (i > 0)
            l.append({p.compte(R::InteretsPayes), i, 0});
        l.append({c.tresorerie(m), 0, a});
        return l;
    }
    case Regle::TransfertSortie:
        return present(m, "caisse_id") ? paire(p.compte(R::Virements), c.tresorerie(m)) : QList<LigneEcriture>();
    case Regle::TransfertEntree:
        return present(m, "caisse_id") ? paire(c.tresorerie(m), p.compte(R::Virements)) : QList<LigneEcriture>();
    case Regle::CotisationTontine: return paire(c.tresorerie(m), p.compte(R::Tontine));
    case Regle::VersementTontine: return paire(p.compte(R::Tontine), c.tresorerie(m));
    case Regle::ApportCapital: return paire(c.tresorerie(m), p.compte(R::Capital));
    case Regle::RetraitCapital: return paire(p.compte(R::Capital), c.tresorerie(m));
    case Regle::Aucune: break;
    }
    return {};
}

} // namespace

namespace comptabilite {

QList<LigneEcriture> lignesOperation(Valeur mouvement, const ContexteCompta &contexte)
{
    const TypeCompta *t = typeCompta(json::vue(mouvement, "type"));
    if (!t)
        return {};
    const int dec = contexte.decimales ? contexte.decimales(json::valeurTexte(mouvement, "devise_code")) : 2;
    const qint64 a = _u(json::trouver(mouvement, "montant"), dec);
    if (a < 1)
        return {};
    return lignesAvec(mouvement, contexte, a, t);
}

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
        if ((json::booleen(d, "auto") || valides.contains(moi)) && !refusees.contains(moi))
            effectives.insert(texteQ(cible), l);
    }
    return effectives;
}

QList<Ecriture> ecrituresDu(const Lignes &mouvements, const ContexteCompta &contexte, const Json &ecritures)
{
    const QHash<QString, Valeur> annulees = annulationsEffectives(mouvements);
    Decimales decimales(contexte.decimales);
    QList<Ecriture> journal;
    journal.reserve(
        qsizetype(mouvements.size()) + annulees.size() + (ecritures.is_array() ? qsizetype(ecritures.size()) : 0));
    static const QString prefixeAnnulation = QStringLiteral("Annulation · ");
    for (const Valeur m : mouvements) {
        const TypeCompta *t = typeCompta(json::vue(m, "type"));
        if (!t)
            continue;
        const auto &devise = decimales.de(json::trouver(m, "devise_code"));
        const qint64 a = _u(json::trouver(m, "montant"), devise.decimales);
        if (a < 1)
            continue;
        QList<LigneEcriture> lignes = lignesAvec(m, contexte, a, t);
        if (lignes.isEmpty())
            continue;
        Ecriture e{texteQ(json::trouver(m, "id")), dateOuRien(json::trouver(m, "date_mouvement")), devise.texte,
            libelleAvec(m, contexte, t), codeJournal(1), std::move(lignes)};
        const auto an = annulees.isEmpty() ? annulees.cend() : annulees.constFind(e.id);
        if (an == annulees.cend()) {
            journal.append(std::move(e));
            continue;
        }
        Ecriture inverse{texteQ(json::trouver(*an, "id")), dateOuRien(json::trouver(*an, "date_mouvement")), e.devise,
            prefixeAnnulation + e.libelle, codeJournal(2), {}};
        inverse.lignes.reserve(e.lignes.size());
        for (const LigneEcriture &l : e.lignes)
            inverse.lignes.append({l.compte, l.credit, l.debit});
        journal.append(std::move(e));
        journal.append(std::move(inverse));
    }
    if (ecritures.is_array()) {
        for (const Json &r : ecritures) {
            const Valeur row(r);
            const auto &devise = decimales.de(json::trouver(row, "devise_code"));
            Ecriture e;
            e.id = texteQ(json::trouver(row, "id"));
            e.date = dateOuRien(json::trouver(row, "date_ecriture"));
            e.devise = devise.texte;
            const Valeur libelle = json::trouver(row, "libelle");
            e.libelle = libelle.is_null() ? QStringLiteral("Écriture") : json::enTexte(libelle);
            const Valeur piece = json::trouver(row, "piece");
            if (piece.is_string() && !piece.vue().empty())
                e.libelle += QStringLiteral(" · pièce ") + json::commeTexte(piece);
            e.journal = codeJournal(0);
            const Valeur lignes = json::trouver(row, "lignes");
            if (lignes.is_array() && lignes.json()) {
                for (const Json &l : *lignes.json()) {
                    const Valeur vl(l);
                    const Valeur compte = json::trouver(vl, "compte");
                    e.lignes.append({compte.is_null() ? QString() : json::enTexte(compte),
                        _u(json::trouver(vl, "debit"), devise.decimales),
                        _u(json::trouver(vl, "credit"), devise.decimales)});
                }
            }
            journal.append(std::move(e));
        }
    }
    // Date, then journal; a stable sort keeps the order of building. The
    // keys are made once: most entries share their day with thousands of
    // others, and the journal's rank would be looked up at each comparison.
    std::vector<std::pair<qint64, int>> cles;
    cles.reserve(size_t(journal.size()));
    for (const Ecriture &e : journal)
        cles.emplace_back(e.date.toJulianDay(), rangJournal(e.journal));
    std::vector<qsizetype> ordre(size_t(journal.size()));
    std::iota(ordre.begin(), ordre.end(), qsizetype(0));
    std::stable_sort(
        ordre.begin(), ordre.end(), [&cles](qsizetype a, qsizetype b) { return cles[size_t(a)] < cles[size_t(b)]; });
    QList<Ecriture> trie;
    trie.reserve(journal.size());
    for (const qsizetype i : ordre)
        trie.append(std::move(journal[i]));
    return trie;
}

bool _gestion(const QString &compte)
{
    if (compte.isEmpty())
        return false;
    const QChar c = compte.front();
    return c == u'6' || c == u'7' || c == u'8';
}

namespace {

// Totals per account, looked up by hash, sorted as text at the end.
class Cumul
{
public:
    void ajouter(const LigneEcriture &l) { ajouter(l.compte, l.debit, l.credit); }
    void ajouter(const SoldeCompte &x) { ajouter(x.compte, x.debit, x.credit); }
    // A sum beyond 64-bit units: that account is held at the limit.
    bool depasse() const { return m_depasse; }
    QList<SoldeCompte> tries() const
    {
        QList<SoldeCompte> r = m_comptes.values();
        std::sort(r.begin(), r.end(), [](const SoldeCompte &a, const SoldeCompte &b) { return a.compte < b.compte; });
        return r;
    }

private:
    void ajouter(const QString &compte, qint64 debit, qint64 credit)
    {
        SoldeCompte &s = m_comptes[compte];
        if (s.compte.isNull())
            s.compte = compte;
        const std::optional<qint64> d = Montant::somme(s.debit, debit), c = Montant::somme(s.credit, credit);
        m_depasse = m_depasse || !d || !c;
        s.debit = d.value_or(std::numeric_limits<qint64>::max());
        s.credit = c.value_or(std::numeric_limits<qint64>::max());
    }

    QHash<QString, SoldeCompte> m_comptes;
    bool m_depasse = false;
};

template<typename Garder>
QList<SoldeCompte> cumuler(const QList<Ecriture> &ecritures, const QString &devise, Garder garder)
{
    Cumul c;
    for (const Ecriture &e : ecritures)
        if (e.devise == devise && e.date.isValid() && garder(e.date))
            for (const LigneEcriture &l : e.lignes)
                c.ajouter(l);
    return c.tries();
}

} // namespace

QList<SoldeCompte> balance(
    const QList<Ecriture> &ecritures, const QString &devise, const QDate &au, std::optional<QDate> du)
{
    return cumuler(ecritures, devise, [&au, &du](const QDate &d) { return d <= au && (!du || d >= *du); });
}

qint64 soldeAvant(const QList<Ecriture> &ecritures, const QString &devise, const QString &compte, const QDate &date)
{
    SommeVerifiee s;
    for (const Ecriture &e : ecritures) {
        if (e.devise != devise || !e.date.isValid() || !(e.date < date))
            continue;
        for (const LigneEcriture &l : e.lignes)
            if (l.compte == compte)
                s.ajouterEcart(l.debit, l.credit);
    }
    return s.borne(true);
}

QList<LigneGrandLivre> grandLivre(
    const QList<Ecriture> &ecritures, const QString &devise, const QString &compte, const QDate &au, const QDate &du)
{
    QList<LigneGrandLivre> r;
    SommeVerifiee courant;
    for (const Ecriture &e : ecritures) {
        if (e.devise != devise || !e.date.isValid() || e.date > au)
            continue;
        for (const LigneEcriture &l : e.lignes) {
            if (l.compte != compte)
                continue;
            courant.ajouterEcart(l.debit, l.credit);
            if (e.date >= du)
                r.append({e, l, courant.borne(true)});
        }
    }
    return r;
}

EtatsFinanciers etatsFinanciers(
    const QList<Ecriture> &ecritures, const QString &devise, const QDate &au, const QDate &du)
{
    // One pass: the period and what comes before it; the balance sheet at
    // the end date is their sum.
    Cumul dansPeriode, anterieur;
    qsizetype illisibles = 0;
    for (const Ecriture &e : ecritures) {
        if (e.devise != devise)
            continue;
        // In no period, never on a day of its own choosing: counted, so
        // that the figures say they miss it.
        if (!e.date.isValid()) {
            ++illisibles;
            continue;
        }
        if (e.date > au && e.date >= du)
            continue;
        Cumul &c = e.date < du ? anterieur : dansPeriode;
        for (const LigneEcriture &l : e.lignes)
            c.ajouter(l);
    }
    const QList<SoldeCompte> periode = dansPeriode.tries();
    const QList<SoldeCompte> avant = anterieur.tries();
    QList<SoldeCompte> cloture;
    bool clotureDepasse = false;
    if (du <= au) {
        Cumul total = anterieur;
        for (const SoldeCompte &s : periode)
            total.ajouter(s);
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
        if (c == u'6' || (c == u'8' && s.debit > s.credit))
            ef.charges.append(s);
        else if (c == u'7' || c == u'8')
            ef.produits.append(s);
    }
    const SommeVerifiee produits = sommeSoldes(ef.produits, creditMoinsDebit),
                        charges = sommeSoldes(ef.charges, debitMoinsCredit);
    const std::optional<qint64> resultat =
        produits.total() && charges.total() ? Montant::difference(*produits.total(), *charges.total()) : std::nullopt;
    ef.depasse = ef.depasse || !resultat;
    ef.resultat = resultat.value_or(0);
    SommeVerifiee anterieurs;
    for (const SoldeCompte &s : avant)
        if (_gestion(s.compte))
            anterieurs.ajouterEcart(s.credit, s.debit);
    ef.depasse = ef.depasse || !anterieurs.total();
    ef.resultatAnterieur = anterieurs.total().value_or(0);
    for (const SoldeCompte &s : cloture) {
        if (_gestion(s.compte) || s.debit == s.credit)
            continue;
        const QChar c = s.compte.isEmpty() ? QChar() : s.compte.front();
        if (c == u'1')
            ef.passif.append(s);
        else if (c == u'3' || s.debit > s.credit)
            ef.actif.append(s);
        else
            ef.passif.append(s);
    }
    return ef;
}

QList<Ecriture> ecrituresDesequilibrees(const QList<Ecriture> &ecritures)
{
    QList<Ecriture> r;
    for (const Ecriture &e : ecritures)
        if (e.depasse() || e.debit() != e.credit())
            r.append(e);
    return r;
}

QList<LignePlan> lignesPlan(const Json &surcharges)
{
    const PlanComptable p = PlanComptable::de(surcharges);
    const PlanComptable &defaut = PlanComptable::parDefaut();
    QList<LignePlan> l;
    for (qsizetype i = 0; i < p.roles().size(); ++i) {
        const PlanComptable::Compte &c = p.roles()[i];
        l.append({c.role, c.numero, c.libelle, surcharges.is_object() && surcharges.contains(u8(c.role)),
            defaut.roles()[i].numero});
    }
    std::stable_sort(l.begin(), l.end(), [](const LignePlan &a, const LignePlan &b) { return a.numero < b.numero; });
    return l;
}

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

Json avecCompte(const Json &surcharges, const QString &role, const QString &numero, const QString &libelle)
{
    Json s = surcharges.is_object() ? surcharges : Json::object();
    s[u8(role)] = Json{{"numero", u8(numero.trimmed())}, {"libelle", u8(libelle.trimmed())}};
    return s;
}

Json cfgAvecPlan(const Json &cfg, const Json &surcharges)
{
    Json c = cfg.is_object() ? cfg : Json::object();
    c["plan_comptable"] = surcharges.is_object() ? surcharges : Json::object();
    return c;
}

} // namespace comptabilite
