/*
 * Reshapes the results of the alert, loan and closing engines into plain values for the pages, and
 * sums donors' money by currency. The alerts come out as text levels sorted by gravity. A separate
 * preparation step makes the figures that are kept with the bundle, in a chosen order, so that
 * later readers find them ready. Nothing here holds state of its own: results go back to the
 * caller or stay with the bundle.
 */
#include "organisations/ui/hub_donnees.h"

#include "meetings/alertes.h"
#include "closing/cloture.h"
#include "credits/credits.h"

#include <algorithm>
#include "engine/credits.h"

#include <QSet>

namespace hub_donnees {

QList<Alerte> alertes(const DonneesOrg &d, const std::optional<InfoDevises> &devises)
{
    QList<Alerte> r;
    const InfoDevises *table = devises ? &*devises : nullptr;
    for (const ::Alerte &a : ::alertes::alertesDe(d, table)) {
        const QString niveau = a.niveau == Niveau::grave ? QStringLiteral("grave")
            : a.niveau == Niveau::attention              ? QStringLiteral("attention")
                                                         : QStringLiteral("info");
        r.append(Alerte{niveau, a.message});
    }
    // Grave first, each level in the engine's order.
    std::stable_sort(r.begin(), r.end(), [](const Alerte &x, const Alerte &y) {
        // Ranks grave 0, attention 1 and anything else 2. The sort has to be stable, or alerts of
        // equal rank would lose the engine's order.
        auto rang = [](const QString &n) { return n == u"grave" ? 0 : n == u"attention" ? 1 : 2; };
        return rang(x.niveau) < rang(y.niveau);
    });
    return r;
}

void preparer(const DonneesOrg &d, const std::optional<InfoDevises> &devises)
{
    // What the hub's own alerts read is made already; the closing's
    // columns, the heaviest, come right after the movements' columns.
    credits::parCreditDe(d);
    credits::pretsLusDe(d, [&devises](const QString &code) { return devises ? devises->decimalesDe(code) : 2; });
    d.colonnes();
    cloture::preparer(d);
    credits::preparer(d);
}

namespace {
bool memo(const QString &type)
{
    return type == u"amende_due" || type == u"amende_annulee" || type == u"annulation" || type == u"validation";
}
double ajouter(const Json &m, const char *cle, double v)
{
    return json::nombre(m, cle) + v;
}
} // namespace

Json argentBailleurs(Lignes mouvements)
{
    Json r = Json::object();
    if (!mouvements.is_array())
        return r;
    static const QSet<QString> typesBailleur = {
        QStringLiteral("subvention_recue"), QStringLiteral("pret_recu"), QStringLiteral("remboursement_bailleur")};
    // A first pass gathers the funds that donors' rows name, so a spending row counts even when it
    // stands before the grant that opened its fund.
    QSet<QString> fonds;
    for (const Valeur m : mouvements)
        if (typesBailleur.contains(json::texte(m, "type")) && !json::estNul(m, "fonds_id"))
            fonds.insert(json::texte(m, "fonds_id"));
    for (const Valeur m : mouvements) {
        const QString type = json::texte(m, "type");
        if (memo(type))
            continue;
        // Without a fund, a row counts only if its type is a donor's; with one, its fund must be
        // among those gathered above.
        const bool sansFonds = json::estNul(m, "fonds_id");
        if (!(sansFonds ? typesBailleur.contains(type) : fonds.contains(json::texte(m, "fonds_id"))))
            continue;
        const std::string code = u8(json::texte(m, "devise_code"));
        Json b =
            r.contains(code) ? r[code] : Json{{"recu", 0.0}, {"utilise", 0.0}, {"revenu", 0.0}, {"rembourse", 0.0}};
        const double montant = json::nombre(m, "montant");
        // The repayment is tested before estSortie, so it can never land in "utilise". With 1000
        // of subvention_recue and an outgoing row of 300 on the same fund, the currency shows recu
        // 1000 and utilise 300.
        const char *cle = type == u"subvention_recue" || type == u"pret_recu" ? "recu"
            : type == u"remboursement_bailleur"                               ? "rembourse"
            : credits::estSortie(type)                                        ? "utilise"
                                                                              : "revenu";
        b[cle] = ajouter(b, cle, montant);
        r[code] = b;
    }
    return r;
}

} // namespace hub_donnees
