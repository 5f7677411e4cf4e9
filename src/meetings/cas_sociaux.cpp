/*
 * Prepares the texts of the social-aid view: what each currency's fund still holds, the configured
 * cases with their amounts, and the aids already given. vue gathers the aid movements once, then
 * walks that list forwards for the totals and backwards for the rows shown. It finds names through
 * a table that follows the same rule as beneficiaire.
 */
#include "meetings/cas_sociaux.h"
#include "base/montant.h"

#include "cash/caisse.h"
#include "engine/credits.h"

#include <QHash>

namespace cas_sociaux {

namespace {

// An aid is an expense whose details hold a "cas". Details that are not an object rule the
// movement out before that field is read.
bool estAide(Valeur m)
{
    if (json::vue(m, "type") != "depense")
        return false;
    const Valeur d = json::champ(m, "details");
    return d.is_object() && !json::champ(d, "cas").is_null();
}

} // namespace

// An empty id, or one that matches no member, falls back to the free note. The members are scanned
// at each call.
QString beneficiaire(const Json &details, const Json &membres)
{
    const QString id = json::valeurTexte(details, "beneficiaire");
    if (!id.isEmpty() && membres.is_array())
        for (const Json &m : membres)
            if (json::valeurTexte(m, "id") == id)
                return json::valeurTexte(m, "numero") + QStringLiteral(". ") + json::valeurTexte(m, "nom_complet");
    return json::valeurTexte(details, "note");
}

QString montantCas(const CasSocial &c)
{
    // An amount of zero or less means that the case has no fixed sum.
    if (c.montant > 0)
        return regles::fmtTaux(c.montant) + QLatin1Char(' ') + c.devise;
    return QStringLiteral("au cas par cas");
}

Vue vue(const Json &cfg, Lignes mouvements, const Json &membres, const QString &deviseReference,
    const std::function<int(const QString &)> &decimalesDe)
{
    Vue v;
    const caisse::ParCle<caisse::Caisse> caisses = caisse::calculerCaisse(mouvements, decimalesDe);
    for (const auto &[code, c] : caisses) {
        const int d = decimalesDe(code);
        v.fonds << LigneFonds{
            QStringLiteral("Disponible en ") + code, Montant(c.solidarite - c.depensesSolidarite, code, d).texte()};
    }

    const ConfigCasSociaux regle = ConfigCasSociaux::de(cfg, deviseReference);
    v.actif = regle.actif;
    for (const CasSocial &c : regle.liste)
        v.cas << qMakePair(c.nom, montantCas(c));

    // Totals in the order each currency first appears among the aids.
    Json totaux = Json::object();
    QList<Valeur> aides;
    for (const Valeur m : mouvements)
        if (estAide(m))
            aides << m;
    for (const Valeur m : aides) {
        const std::string code = std::string(json::vue(m, "devise_code"));
        // value() supplies 0.0 at a currency's first aid, so aids of 50 and 30 give 50, then 80.
        totaux[code] = totaux.value(code, 0.0) + json::nombre(m, "montant");
    }
    // The members by id once: a thousand aids over two thousand members
    // would otherwise read every member again for each aid.
    QHash<QString, QString> noms;
    if (!aides.isEmpty() && membres.is_array())
        for (const Json &mb : membres) {
            const QString id = json::valeurTexte(mb, "id");
            if (!noms.contains(id)) // the first row of an id, as beneficiaire reads it
                noms.insert(
                    id, json::valeurTexte(mb, "numero") + QStringLiteral(". ") + json::valeurTexte(mb, "nom_complet"));
        }
    const auto nomBeneficiaire = [&noms](const Json &details) {
        const QString id = json::valeurTexte(details, "beneficiaire");
        // An empty id goes straight to the note, even if a member row has an empty id too.
        const auto it = id.isEmpty() ? noms.constEnd() : noms.constFind(id);
        return it != noms.constEnd() ? *it : json::valeurTexte(details, "note");
    };
    // Last to first, so movements listed by date show the newest aid on top. The signed index lets
    // the loop end at -1, and an empty list never enters it.
    for (qsizetype i = aides.size() - 1; i >= 0; --i) {
        const Valeur m = aides[i];
        const Json details = json::carte(m, "details");
        const QString code = json::valeurTexte(m, "devise_code");
        v.aides << Aide{json::valeurTexte(details, "cas"),
            nomBeneficiaire(details) + QStringLiteral(" · ") + credits::dateFr(json::valeurTexte(m, "date_mouvement")),
            QStringLiteral("− ") + credits::fmtd(json::nombre(m, "montant"), decimalesDe(code)) + QLatin1Char(' ')
                + code};
    }
    // Without aids the total stays unset instead of showing a sentence with no amount.
    if (!aides.isEmpty())
        v.totalAides = QStringLiteral("Aides données depuis le début : ") + credits::montantsTexte(totaux, decimalesDe);
    return v;
}

} // namespace cas_sociaux
