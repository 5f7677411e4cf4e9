/*
 * Builds ready-to-show values from member rows held as JSON and keeps no state between calls. The
 * main path is lignes: it works out the share totals, the savings switch, the currency and the
 * alert marks once for the organisation, then walks the members, drops those refused by estActif
 * or garde, and fills one Ligne for each of the others. The marks come from pastilles, which
 * reduces a member's alerts to one level and is joined to the lines by member id. The count in
 * titre rests on the same estActif test, so with an empty search it agrees with the lines.
 */
#include "organisations/liste_membres.h"

#include "base/montant.h"
#include "meetings/alertes.h"
#include "credits/echeancier_ui.h"
#include "engine/regles.h"

#include <algorithm>
#include <cmath>

namespace liste_membres {

bool estActif(const Json &membre)
{
    const Json *a = json::trouver(membre, "actif");
    // Only a boolean false excludes the member: null, 0 or the text "false" still count as active.
    return !(a && a->is_boolean() && !a->get<bool>());
}

qint64 nombreActifs(const Json &membres)
{
    return membres.is_array() ? qint64(std::count_if(membres.begin(), membres.end(), estActif)) : 0;
}

Json actifs(const Json &membres)
{
    Json r = Json::array();
    if (membres.is_array())
        for (const Json &m : membres)
            if (estActif(m))
                r.push_back(m);
    return r;
}

QString titre(const Json &org, const Json &bundle)
{
    const qint64 n = nombreActifs(json::champ(bundle, "m"));
    const qint64 max = ConfigGroupe::de(json::carte(bundle, "cfg"), regles::typeCodeDe(org)).membresMax;
    QString t =
        echeancier_ui::motMembre(org, {.majuscule = true, .pluriel = true}) + QStringLiteral(" (") + QString::number(n);
    // A limit of 0 or less is left out, giving "(12)" instead of "(12 / 25)".
    if (max > 0)
        t += QStringLiteral(" / ") + QString::number(max);
    return t + QLatin1Char(')');
}

bool rechercheVisible(qsizetype actifs)
{
    return actifs > 6;
}

bool garde(const Json &membre, const QString &recherche)
{
    const QString q = recherche.trimmed().toLower();
    if (q.isEmpty())
        return true;
    // A name matches on any part but a number only as a whole: "1" keeps member 1, and not member
    // 12 unless the name holds a 1.
    return json::texte(membre, "nom_complet").toLower().contains(q) || json::valeurTexte(membre, "numero") == q;
}

QString montant(double valeur, const QString &devise)
{
    // A value that gives no amount is shown as zero, so the cell is never left without a figure.
    const Montant m = Montant::depuisValeur(valeur, devise, 0).value_or(Montant::zero(devise, 0));
    return devise.isEmpty() ? m.nombre() : m.texte();
}

QString Ligne::sousTitre() const
{
    QString t = telephone;
    if (!parts.isEmpty())
        t += QStringLiteral(" · ") + parts;
    if (enAttente)
        t += QStringLiteral(" · en attente d'envoi");
    return t;
}

QHash<QString, Marque> pastilles(const DonneesOrg &d)
{
    QHash<QString, Marque> r;
    for (const alertes::AlertesMembre &g : alertes::parMembre(alertes::calculerAlertes(d, nullptr))) {
        // Alerts tied to no member have no line to carry their mark.
        if (!g.membreId)
            continue;
        Marque m;
        QStringList textes;
        for (const Alerte &a : g.alertes) {
            // The highest level wins whatever the order of the alerts: attention, grave, attention
            // ends as Grave, because attention only replaces Aucune.
            if (a.niveau == Niveau::grave)
                m.pastille = Pastille::Grave;
            else if (a.niveau == Niveau::attention && m.pastille == Pastille::Aucune)
                m.pastille = Pastille::Attention;
            if (a.niveau == Niveau::grave || a.niveau == Niveau::attention)
                textes << a.message;
        }
        m.alertes = textes.join(QLatin1Char('\n'));
        // Members with alerts of other levels only get no entry; lignes then reads a default
        // Marque, without mark or text.
        if (m.pastille != Pastille::Aucune)
            r.insert(*g.membreId, m);
    }
    return r;
}

bool avecParts(const DonneesOrg &d)
{
    return ConfigParts::de(d.cfg()).utilisable();
}

bool avecEpargne(const DonneesOrg &d)
{
    return d.aModule(QStringLiteral("epargne"));
}

QList<Ligne> lignes(const DonneesOrg &d, const QString &recherche)
{
    const ConfigParts regle = ConfigParts::de(d.cfg());
    const bool parts = regle.utilisable();
    // Summed once over all movements, outside the member loop. The empty object used when the rule
    // is off is never read.
    const Json partsMembres = parts ? regles::partsParMembre(d.mouvements(), regle) : Json::object();
    const bool epargne = avecEpargne(d);
    const QString devise = json::texte(d.org(), "devise_reference");
    const QHash<QString, Marque> marques = pastilles(d);

    QList<Ligne> r;
    for (const Json &m : d.membres()) {
        if (!estActif(m) || !garde(m, recherche))
            continue;
        Ligne l;
        l.id = json::valeurTexte(m, "id");
        l.numero = json::valeurTexte(m, "numero");
        l.nom = json::texte(m, "nom_complet");
        l.telephone = json::texte(m, "telephone");
        // A member absent from the totals shows "0 part(s)"; the text stays empty only when the
        // rule is off.
        if (parts)
            l.parts = QString::number(json::entier(partsMembres, u8(l.id), 0)) + QStringLiteral(" part(s)");
        if (epargne)
            l.epargne = montant(d.epargneDe(l.id), devise);
        l.enAttente = json::booleen(m, "en_attente");
        const Marque marque = marques.value(l.id);
        l.pastille = marque.pastille;
        l.alertes = marque.alertes;
        r << std::move(l);
    }
    return r;
}

} // namespace liste_membres
