/*
 * Turns an organisation's stored rows into the figures of its financial situation and into a few
 * display strings. calculer fills a Chiffres from members, share movements, loans, cash and
 * donors' money; deviseProposee and converti then work from that filled result alone. The currency
 * table is optional: without it amounts take two decimals, and a grand total exists only when no
 * cash is held outside the reference currency.
 */
#include "organisations/situation.h"

#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/regles.h"

#include <cmath>

namespace orgpage {

QString fmt(double x)
{
    return Montant::nombreDe(x, 0);
}

} // namespace orgpage

namespace situation {

int Chiffres::decimales(const QString &code) const
{
    return devises ? devises->decimalesDe(code) : 2;
}

Chiffres calculer(const DonneesOrg &d, const std::optional<InfoDevises> &devises, const Json &soldes,
    const Json &argent, const QDateTime &maintenant)
{
    Chiffres c;
    c.devises = devises;
    c.reference = json::texte(d.org(), "devise_reference");
    for (const Json &m : d.modules())
        c.modules << json::enTexte(m);
    for (const Json &m : d.membres()) {
        // Only an explicit false leaves a member out: a missing or non-boolean "actif" counts as
        // active.
        if (m.contains("actif") && m["actif"].is_boolean() && !m["actif"].get<bool>())
            continue;
        c.epargnesActifs << d.epargneDe(json::texte(m, "id"));
    }
    if (d.totaux().is_object())
        for (const auto &[id, v] : d.totaux().items())
            c.epargneTotale += json::commeNombre(v).value_or(0);
    const ConfigParts parts = ConfigParts::de(d.cfg());
    if (parts.utilisable()) {
        qint64 n = 0;
        const Json pm = regles::partsParMembre(d.mouvements(), parts);
        if (pm.is_object())
            for (const auto &[id, v] : pm.items())
                n += qint64(json::commeNombre(v).value_or(0));
        c.parts = n;
    }
    const Json &prets = d.credits();
    // Each loan reads its own movements, grouped once for the bundle, rather
    // than every movement of the organisation.
    const auto parCredit = credits::parCreditDe(d);
    for (qsizetype i = 0; i < qsizetype(prets.size()); ++i) {
        const Json &cr = prets[size_t(i)];
        const QString devise = json::texte(cr, "devise_code");
        const int dec = c.decimales(devise);
        const EtatCredit e = credits::etatCredit(d.credit(i), credits::mouvementsDe(*parCredit, cr), dec, maintenant);
        // A loan marked settled, or with nothing left to pay, enters none of the three loan
        // figures: enCours, dus and enRetard.
        if (json::texte(cr, "statut") == u"solde" || e.reste.total() == 0)
            continue;
        ++c.enCours;
        const std::string cle = u8(devise);
        // Loans add up per currency; the first one of a currency starts from the Json(0) default.
        c.dus[cle] = json::commeNombre(c.dus.value(cle, Json(0))).value_or(0) + credits::_n(e.reste.total(), dec);
        if (e.periodesRetard > 0 && !e.solde())
            ++c.enRetard;
    }
    if (soldes.is_object())
        for (const auto &[code, v] : soldes.items())
            c.caisse << qMakePair(qs(code), credits::sansResidu(json::commeNombre(v).value_or(0)));
    if (argent.is_object())
        for (const auto &[code, v] : argent.items()) {
            Bailleurs b;
            b.recu = credits::sansResidu(json::nombre(v, "recu"));
            b.utilise = credits::sansResidu(json::nombre(v, "utilise"));
            b.revenu = credits::sansResidu(json::nombre(v, "revenu"));
            b.rembourse = credits::sansResidu(json::nombre(v, "rembourse"));
            c.bailleurs << qMakePair(qs(code), b);
        }
    c.codes = devises && !devises->codes.isEmpty() ? devises->codes : QStringList{c.reference};
    double total = 0;
    bool manque = false;
    // Each foreign amount is converted through the two rates and rounded before it is added: 100
    // at rate 2, with a reference at rate 4, adds 100 * 2 / 4 = 50. The test on a zero reference
    // rate guards the division.
    for (const auto &[code, montant] : std::as_const(c.caisse)) {
        if (code == c.reference) {
            total += montant;
            continue;
        }
        if (devises && devises->taux.contains(code) && devises->taux.contains(c.reference)
            && devises->taux.value(c.reference) != 0) {
            total +=
                devises->arrondi(c.reference, montant * devises->taux.value(code) / devises->taux.value(c.reference));
            continue;
        }
        // One currency without a usable rate leaves the whole total empty, so that a partial sum
        // is never shown as the grand total.
        manque = true;
    }
    if (!manque)
        c.total = credits::sansResidu(total);
    return c;
}

QString deviseProposee(const Chiffres &c)
{
    // The reference comes first in codes, so the second entry is the first currency worth
    // converting to; with a single code the reference itself is returned.
    return c.codes.size() >= 2 ? c.codes[1] : c.reference;
}

std::optional<double> converti(const Chiffres &c, const QString &devise)
{
    if (!c.total || !c.devises)
        return std::nullopt;
    return c.devises->convertir(*c.total, c.reference, devise);
}

QString ligneBailleurs(const QString &code, const Bailleurs &b, int decimales)
{
    QString t = code + QStringLiteral(" : reçu ") + Montant::nombreDe(b.recu, decimales) + QStringLiteral(" · utilisé ")
        + Montant::nombreDe(b.utilise, decimales);
    // Revenue and repayments appear only above zero, while received, used and remaining are
    // written even at 0.
    if (b.revenu > 0)
        t += QStringLiteral(" · revenu des crédits ") + Montant::nombreDe(b.revenu, decimales);
    if (b.rembourse > 0)
        t += QStringLiteral(" · remboursé ") + Montant::nombreDe(b.rembourse, decimales);
    return t + QStringLiteral(" · reste ") + Montant::nombreDe(b.reste(), decimales);
}

} // namespace situation
