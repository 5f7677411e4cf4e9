#include "closing/cloture.h"

#include "cash/caisse.h"
#include "base/horloge.h"
#include "credits/credits.h"
#include "engine/avec.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/devises.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace std::string_view_literals;

bool actif(const Json &membre)
{
    const Json &a = json::champ(membre, "actif");
    return !(a.is_boolean() && !a.get<bool>());
}

// What a member owes, split as the deduction from savings takes it.
struct Dettes
{
    qint64 capital = 0;
    qint64 interet = 0;
    qint64 interetRetard = 0;
    qint64 autre = 0; // penalty, fees and unpaid fines
};

// Money that enters (+1) or leaves (−1) the boxes for the expected cash of
// the closing; 0 for types it leaves out (transfers, creditor capital,
// dossier fees, "autre", memo types).
int sensAttendu(std::string_view t)
{
    if (t == "epargne"sv || t == "solidarite"sv || t == "sanction"sv || t == "penalite"sv
        || t == "remboursement_capital"sv || t == "remboursement_interet"sv || t == "interet_retard"sv
        || t == "pret_recu"sv || t == "subvention_recue"sv || t == "cotisation_tontine"sv)
        return 1;
    if (t == "retrait"sv || t == "depense"sv || t == "decaissement_credit"sv || t == "remboursement_bailleur"sv
        || t == "versement_tontine"sv)
        return -1;
    return 0;
}

template <typename T>
T &entree(QList<QPair<QString, T>> &liste, const QString &cle)
{
    for (auto &e : liste)
        if (e.first == cle)
            return e.second;
    liste.append({cle, T{}});
    return liste.last().second;
}

} // namespace

QString SectionCloture::n(qint64 montant) const
{
    return Montant(montant, devise, decimales).texte();
}

QPair<qint64, qint64> SectionCloture::duType(const QString &type) const
{
    for (const auto &e : parType)
        if (e.first == type)
            return e.second;
    return {0, 0};
}

std::optional<double> Consolide::aPercevoirDe(const QString &membreId) const
{
    for (const auto &e : aPercevoir)
        if (e.first == membreId)
            return e.second;
    return std::nullopt;
}

namespace cloture {

SectionCloture calculerSection(const QString &devise, int decimales, const VueDonnees &donnees, const ConfigParts &parts,
                               const QString &deviseReference, const QDateTime &maintenant)
{
    SectionCloture s;
    s.devise = devise;
    s.decimales = decimales;
    const std::string code = u8(devise);
    const Lignes &mv = donnees.mv;
    const std::optional<QString> debut = regles::debutCycle(json::champ(donnees.cles, "cfg"));
    const std::string debutTexte = debut ? u8(*debut) : std::string();
    const auto dansCycle = [&](Valeur m) {
        if (!debut)
            return true;
        const Valeur d = json::champ(m, "date_mouvement");
        if (d.is_string())
            return d.vue() >= std::string_view(debutTexte);
        return (d.is_null() ? std::string() : u8(json::enTexte(d))) >= debutTexte;
    };

    // Steps 2 to 4: the cycle's totals and each member's net savings, in one pass.
    std::unordered_map<std::string_view, qint64> epargne;
    struct ParType
    {
        std::string_view type;
        qint64 nombre = 0;
        qint64 total = 0;
    };
    std::vector<ParType> parType; // a few types: searched, not hashed
    for (const Valeur m : mv) {
        if (json::vue(m, "devise_code") != code || !dansCycle(m))
            continue;
        const qint64 u = credits::_u(json::nombre(m, "montant"), decimales);
        const std::string_view t = json::vue(m, "type");
        auto pt = std::find_if(parType.begin(), parType.end(), [t](const ParType &p) { return p.type == t; });
        if (pt == parType.end())
            pt = parType.insert(parType.end(), ParType{t});
        ++pt->nombre;
        pt->total += u;
        if (t == "depense"sv) {
            const Valeur motif = json::champ(json::champ(m, "details"), "motif");
            entree(s.depensesParMotif, motif.is_null() ? QStringLiteral("Autre") : json::enTexte(motif)) += u;
        } else if (t == "decaissement_credit"sv) {
            ++s.creditsAccordes;
        }
        if (t == "epargne"sv || t == "retrait"sv) {
            const std::string_view membre = json::vue(m, "membre_id");
            if (!membre.empty())
                epargne[membre] += t == "epargne"sv ? u : -u;
        }
    }

    for (const ParType &p : parType)
        s.parType.append({qs(std::string(p.type)), {p.nombre, p.total}});

    // Step 5: shares, only in the reference currency. A share value is an
    // amount of the reference currency, so only that currency's savings are
    // counted in shares (an explicit number of shares counts whatever its
    // currency): 10 USD and 5,000 CDF are not 5,010 units of a CDF share.
    Json parts_ = Json::object();
    if (devise == deviseReference && parts.actif && parts.valeur > 0) {
        const std::string reference = u8(deviseReference);
        parts_ = regles::partsParMembre(mv, parts, [&](Valeur m) {
            if (!dansCycle(m))
                return false;
            if (json::vue(m, "devise_code") == reference)
                return true;
            return json::champ(json::champ(m, "details"), "parts").is_number();
        });
    }

    // Step 6: loans of this currency.
    QHash<QString, Dettes> dettes;
    const credits::ParCredit parCredit = credits::mouvementsParCredit(mv);
    for (const Json &pret : json::listeOuVide(donnees.cles, "cr")) {
        if (json::vue(pret, "devise_code") != code || json::vue(pret, "statut") == "solde"sv)
            continue;
        const EtatCredit e = credits::etatCredit(pret, credits::mouvementsDe(parCredit, pret), decimales, maintenant);
        if (e.reste.total() == 0)
            continue;
        s.encoursCredit += e.reste.capital;
        if (e.periodesRetard > 0) {
            s.portefeuilleARisque += e.reste.capital;
            ++s.creditsEnRetard;
        }
        Dettes &d = dettes[json::valeurTexte(pret, "membre_id")];
        d.capital += e.reste.capital;
        d.interet += e.reste.interet;
        d.interetRetard += e.reste.interetRetard;
        d.autre += e.reste.penalite + e.reste.frais;
    }
    // Step 7: unpaid fines of this currency.
    const Json amendes = regles::amendesDues(mv);
    for (auto it = amendes.begin(); it != amendes.end(); ++it)
        if (const Json *a = json::trouver(it.value(), code); a && a->is_number())
            dettes[qs(it.key())].autre += credits::_u(a->get<double>(), decimales);

    // Step 8: the pots of the cycle.
    const caisse::DecimalesDe decimalesDe = [&](const QString &c) { return c == devise ? decimales : 2; };
    const caisse::Caisse pots =
        caisse::calculerCaisse(mv, decimalesDe, [&](Valeur m) { return json::vue(m, "devise_code") == code && dansCycle(m); })
            .valeur(devise);
    s.interetsEncaisses = pots.interets;
    s.amendesNettes = pots.amendes - pots.depensesAmendes;

    // Step 9: each active member's debts taken out of the savings.
    struct Membre
    {
        const Json *ligne;
        qint64 epargne;
        qint64 parts;
        Imputation imputation;
    };
    QList<Membre> membres;
    for (const Json &m : json::listeOuVide(donnees.cles, "m")) {
        if (!actif(m))
            continue;
        const QString id = json::valeurTexte(m, "id");
        const std::string idTexte = u8(id);
        const auto e = epargne.find(std::string_view(idTexte));
        const qint64 economies = e == epargne.end() ? 0 : std::max<qint64>(e->second, 0);
        const Dettes d = dettes.value(id);
        Soldes du;
        du.capital = d.capital;
        du.interet = d.interet;
        du.interetRetard = d.interetRetard;
        du.penalite = d.autre;
        const Imputation imp = avec::imputer(du, economies, Priorite::capital);
        const Json *p = json::trouver(parts_, idTexte);
        const qint64 nbParts = p && p->is_number_integer() ? std::max<qint64>(p->get<qint64>(), 0) : 0;
        s.epargneTotale += economies;
        s.interetsDeduits += imp.paye.interet + imp.paye.interetRetard;
        s.penalitesDeduites += imp.paye.penalite;
        s.totalParts += nbParts;
        membres.append({&m, economies, nbParts, imp});
    }

    // Steps 10 to 14: what is shared, and how.
    s.parParts = s.totalParts > 0;
    s.beneficesAPartager =
        std::max<qint64>(s.interetsEncaisses + s.interetsDeduits + s.amendesNettes + s.penalitesDeduites, 0);
    s.solidariteAPartager = std::max<qint64>(pots.solidarite - pots.depensesSolidarite, 0);
    QList<qint64> poids;
    for (const Membre &m : membres)
        poids.append(s.parParts ? m.parts : m.epargne);
    const QList<qint64> benefices = avec::partager(s.beneficesAPartager, poids);
    const QList<qint64> solidarite = avec::partager(s.solidariteAPartager, poids);
    for (qsizetype i = 0; i < membres.size(); ++i) {
        const Membre &m = membres[i];
        LigneCloture l;
        l.membre = *m.ligne;
        l.epargne = m.epargne;
        l.parts = m.parts;
        l.deduit = m.imputation.paye.total();
        l.partBenefices = benefices.value(i);
        l.partSolidarite = solidarite.value(i);
        l.aPercevoir = m.imputation.surplus + l.partBenefices + l.partSolidarite;
        l.resteDu = m.imputation.reste.total();
        s.lignes.append(std::move(l));
    }

    // Step 15: the money the boxes should hold, over every date.
    for (const Valeur m : mv) {
        if (json::vue(m, "devise_code") != code)
            continue;
        if (const int sens = sensAttendu(json::vue(m, "type")))
            s.argentAttendu += sens * credits::_u(json::nombre(m, "montant"), decimales);
    }
    return s;
}

SectionCloture calculerSection(const QString &devise, int decimales, const VueDonnees &donnees, const ConfigParts &parts,
                               const QString &deviseReference)
{
    return calculerSection(devise, decimales, donnees, parts, deviseReference, Horloge::maintenant());
}

QStringList devisesSections(const VueDonnees &donnees, const QString &deviseReference)
{
    return devisesDesListes({donnees.mv, json::listeOuVide(donnees.cles, "cr")}, deviseReference);
}

QStringList devisesDesListes(const QList<Lignes> &listes, const QString &deviseReference)
{
    QStringList codes;
    QSet<QString> vus;
    for (const Lignes &liste : listes) {
        for (const Valeur l : liste) {
            const QString c = json::valeurTexte(l, "devise_code");
            if (!vus.contains(c)) {
                vus.insert(c);
                codes.append(c);
            }
        }
    }
    std::sort(codes.begin(), codes.end(), [&](const QString &a, const QString &b) {
        if ((a == deviseReference) != (b == deviseReference))
            return a == deviseReference;
        return a < b;
    });
    return codes;
}

QList<SectionCloture> sections(const VueDonnees &donnees, const InfoDevises *devises, const QString &deviseReference,
                               const QDateTime &maintenant)
{
    const ConfigParts parts = ConfigParts::de(json::champ(donnees.cles, "cfg"));
    QList<SectionCloture> r;
    for (const QString &code : devisesSections(donnees, deviseReference))
        r.append(calculerSection(code, devises ? devises->decimalesDe(code) : 2, donnees, parts, deviseReference,
                                 maintenant));
    return r;
}

qint64 valeurPart(const SectionCloture &section)
{
    if (section.totalParts <= 0)
        return 0;
    const qint64 total = section.epargneTotale + section.beneficesAPartager;
    // Integer division rounded halves away from zero (the total is never negative).
    const qint64 q = total / section.totalParts, reste = total % section.totalParts;
    return 2 * reste >= section.totalParts ? q + 1 : q;
}

QString _pct(qint64 a, qint64 b)
{
    if (b == 0)
        return QStringLiteral("0 %");
    // One decimal, ties away from zero like every amount of the engine.
    return QString::fromStdString(credits::texteFixe(double(a * 100) / double(b), 1)).replace(u'.', u',')
           + QStringLiteral(" %");
}

QList<LigneDoc> lignesInterets(const SectionCloture &section)
{
    const qint64 ordinaires = section.duType(QStringLiteral("remboursement_interet")).second;
    const qint64 retard = section.duType(QStringLiteral("interet_retard")).second;
    const qint64 penalites = section.duType(QStringLiteral("penalite")).second;
    const auto plus = [&](qint64 x) { return QStringLiteral("+ ") + section.n(x); };
    QList<LigneDoc> r;
    r.append({QStringLiteral("Intérêts ordinaires reçus"), plus(ordinaires)});
    r.append({QStringLiteral("Intérêts de retard reçus"), plus(retard)});
    r.append({QStringLiteral("Pénalités de retard reçues"), plus(penalites)});
    if (section.interetsDeduits > 0)
        r.append({QStringLiteral("Intérêts impayés récupérés sur l'épargne"), plus(section.interetsDeduits)});
    r.append({QStringLiteral("TOTAL DES INTÉRÊTS ACQUIS"),
              section.n(ordinaires + retard + penalites + section.interetsDeduits), true});
    return r;
}

Consolide consolider(const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &cible)
{
    Consolide c;
    c.totalCaisse = 0.0;
    const auto convertir = [&](double montant, const QString &de) -> std::optional<double> {
        if (de == cible)
            return montant;
        if (!devises)
            return std::nullopt;
        return devises->convertir(montant, de, cible);
    };
    for (const SectionCloture &s : sections) {
        const auto caisse = convertir(credits::_n(s.argentAttendu, s.decimales), s.devise);
        c.totalCaisse = c.totalCaisse && caisse ? std::optional<double>(*c.totalCaisse + *caisse) : std::nullopt;
        for (const LigneCloture &l : s.lignes) {
            const QString id = json::valeurTexte(l.membre, "id");
            entree(c.membresParId, id) = l.membre;
            const auto montant = convertir(credits::_n(l.aPercevoir, s.decimales), s.devise);
            const bool nouveau = std::none_of(c.aPercevoir.begin(), c.aPercevoir.end(),
                                              [&](const auto &e) { return e.first == id; });
            std::optional<double> &total = entree(c.aPercevoir, id);
            if (nouveau)
                total = 0.0;
            total = total && montant ? std::optional<double>(*total + *montant) : std::nullopt;
        }
    }
    // Sums of decimal amounts: a residue is 0, never a "− 0,00".
    if (c.totalCaisse)
        c.totalCaisse = credits::sansResidu(*c.totalCaisse);
    for (auto &e : c.aPercevoir)
        if (e.second)
            e.second = credits::sansResidu(*e.second);
    return c;
}

QString _m(std::optional<double> montant, const QString &code, const std::function<int(const QString &)> &decimalesDe)
{
    if (!montant)
        return QStringLiteral("taux manquant");
    const int d = decimalesDe ? decimalesDe(code) : 2;
    return Montant::texteDe(credits::sansResidu(*montant), code, d);
}

} // namespace cloture
