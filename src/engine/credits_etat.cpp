#include "engine/credits_etat.h"

#include "base/horloge.h"
#include "engine/credits.h"
#include "engine/regles.h"

#include <algorithm>

namespace {

using json::champ;

bool estSolde(const Json &credit) { return json::texte(credit, "statut") == u"solde"; }

qint64 sature(__int128 v)
{
    return qint64(std::clamp<__int128>(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
}

// The loan's own movements, in order.
QList<const Json *> mouvementsDu(const Json &credit, const Json &mouvements)
{
    QList<const Json *> r;
    const Json &id = champ(credit, "id");
    if (!mouvements.is_array() || id.is_null())
        return r;
    for (const Json &m : mouvements) {
        const Json *c = json::trouver(m, "credit_id");
        if (c && *c == id)
            r.push_back(&m);
    }
    return r;
}

// A movement's day: its date_mouvement, else the loan's grant day.
std::optional<QDate> jourDu(const Json &m, const Json &credit)
{
    const Json &d = champ(m, "date_mouvement");
    return credits::lireJour(d.is_null() ? champ(credit, "date_octroi") : d);
}

struct Termes
{
    qint64 tauxRetardBp = 0;
    qint64 penaliteFixe = 0;
    QString mode;
    qint64 penaliteBp = 0;
    bool baseInitiale = false;
    bool repetee = true;
};

Termes termesDe(const Json &credit, int decimales)
{
    const Json &g = champ(credit, "garantie");
    Termes t;
    const Json &tr = champ(g, "taux_retard");
    t.tauxRetardBp = credits::pointsBase(tr.is_number() ? tr.get<double>() : json::nombre(credit, "taux", 0));
    const Json &p = champ(g, "penalite");
    t.penaliteFixe = p.is_number() ? credits::_u(p.get<double>(), decimales) : 0;
    const Json &mode = champ(g, "penalite_mode");
    t.mode = mode.is_null() ? (t.penaliteFixe > 0 ? QStringLiteral("fixe") : QStringLiteral("aucune"))
                            : json::enTexte(mode);
    t.penaliteBp = credits::pointsBase(json::nombre(g, "penalite_taux", 0));
    t.baseInitiale = json::texte(g, "penalite_base") == u"initial";
    const Json &rep = champ(g, "penalite_repetee");
    t.repetee = !(rep.is_boolean() && !rep.get<bool>());
    return t;
}

qint64 penalite(const Termes &t, qint64 n, qint64 base)
{
    const qint64 fois = t.repetee ? n : (n > 0 ? 1 : 0);
    if (t.mode == u"fixe")
        return sature(__int128(t.penaliteFixe) * fois);
    if (t.mode == u"pourcentage")
        return sature(__int128(fois) * credits::pourcentage(t.penaliteBp, base));
    return 0;
}

qint64 auMoinsZero(qint64 v) { return std::max<qint64>(v, 0); }

} // namespace

bool EtatCredit::solde() const { return estSolde(credit) || reste.total() == 0; }

qint64 EtatCredit::joursRetard() const
{
    if (solde())
        return 0;
    if (echeancier)
        return echeancier->joursRetard();
    const auto echeance = credits::lireJour(champ(credit, "echeance"));
    if (!echeance || periodesRetard == 0)
        return 0;
    // Calendar days up to today, so that a change of clock time in between
    // does not make it a day short.
    return std::max<qint64>(echeance->daysTo(Horloge::aujourdhui()), 0);
}

double EtatCredit::normal(qint64 unites) const { return credits::_n(unites, decimales); }

namespace credits {

EtatCredit etatCredit(const Json &credit, const Json &mouvements, int decimales, const QDateTime &reference)
{
    if (auto lignes = echeancier_credit::lignesCredit(credit, decimales))
        return _etatCreditEcheancier(credit, mouvements, decimales, reference, *lignes);

    const qint64 c = echeancier_credit::_u(champ(credit, "capital"), decimales);
    const qint64 i = pourcentage(pointsBase(json::nombre(credit, "taux", 0)), c);
    const Termes t = termesDe(credit, decimales);
    // Without a readable due day there is nothing to be late on.
    const auto echeance = lireJour(champ(credit, "echeance"));
    const int periode = json::texte(credit, "periodicite") == u"hebdomadaire" ? 7 : 30;
    const qint64 n = echeance ? avec::periodesRetard(reference, *echeance, periode) : 0;

    qint64 cd = c, id = i;
    qint64 capitalPaye = 0, interetPaye = 0, retardPaye = 0, penalitePaye = 0;
    for (const Json *m : mouvementsDu(credit, mouvements)) {
        const QString type = json::texte(*m, "type");
        const qint64 u = _u(json::nombre(*m, "montant", 0), decimales);
        const bool avantEcheance = [&] {
            const auto jour = jourDu(*m, credit);
            return jour && echeance && *jour <= *echeance;
        }();
        if (type == u"remboursement_capital") {
            capitalPaye += u;
            if (avantEcheance)
                cd -= u;
        } else if (type == u"remboursement_interet") {
            interetPaye += u;
            if (avantEcheance)
                id -= u;
        } else if (type == u"interet_retard") {
            retardPaye += u;
        } else if (type == u"penalite") {
            penalitePaye += u;
        }
    }
    cd = auMoinsZero(cd);
    id = auMoinsZero(id);
    const qint64 pen = penalite(t, n, t.baseInitiale ? c + i : cd + id);
    const qint64 retard = sature(__int128(n) * pourcentage(t.tauxRetardBp, cd));

    EtatCredit e;
    e.credit = credit;
    e.decimales = decimales;
    e.periodesRetard = n;
    e.capital = c;
    e.interet = i;
    if (!estSolde(credit))
        e.reste = Soldes{auMoinsZero(c - capitalPaye), auMoinsZero(i - interetPaye), auMoinsZero(retard - retardPaye),
                         auMoinsZero(pen - penalitePaye), 0};
    return e;
}

EtatCredit _etatCreditEcheancier(const Json &credit, const Json &mouvements, int decimales, const QDateTime &reference,
                                 const QList<LigneEch> &lignes)
{
    QList<PaiementEch> paiements;
    qint64 retardPaye = 0, penalitePaye = 0;
    for (const Json *m : mouvementsDu(credit, mouvements)) {
        const QString type = json::texte(*m, "type");
        const qint64 u = _u(json::nombre(*m, "montant", 0), decimales);
        if (type == u"remboursement_capital" || type == u"remboursement_interet" || type == u"frais_credit")
            paiements.push_back({jourDu(*m, credit).value_or(reference.date()), type, u});
        else if (type == u"interet_retard")
            retardPaye += u;
        else if (type == u"penalite")
            penalitePaye += u;
    }
    EtatEch etat = echeancier_credit::etatLignes(lignes, std::move(paiements), reference,
                                                 echeancier_credit::methodeEcheancier(credit));
    const qint64 c = echeancier_credit::_u(champ(credit, "capital"), decimales);
    const Termes t = termesDe(credit, decimales);
    const int d = echeancier_credit::joursParPeriodeEch(echeancier_credit::frequenceEcheancier(credit));
    const EtatLigne *enRetard = etat.premiereEnRetard();
    const qint64 n = enRetard ? avec::periodesRetard(reference, enRetard->ligne.date, d) : 0;
    const qint64 pen = penalite(t, n, t.baseInitiale ? c + etat.interetTotal() : etat.arriere());
    const qint64 retard = auMoinsZero(echeancier_credit::interetRetardEcheancier(etat, t.tauxRetardBp, d) - retardPaye);
    const qint64 penaliteDue = auMoinsZero(pen - penalitePaye);

    EtatCredit e;
    e.credit = credit;
    e.decimales = decimales;
    e.periodesRetard = n;
    e.capital = c;
    e.interet = etat.interetTotal();
    e.reste = Soldes::zero;
    e.exigible = Soldes::zero;
    if (!estSolde(credit)) {
        e.reste = Soldes{etat.capitalRestant(), etat.interetRestant(), retard, penaliteDue, etat.fraisRestant()};
        e.exigible = Soldes{etat.exigibleCapital(), etat.exigibleInteret(), retard, penaliteDue, etat.exigibleFrais()};
    }
    e.echeancier = std::move(etat);
    return e;
}

} // namespace credits
