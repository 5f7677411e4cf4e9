/*
 * Turns a Contexte into the hub's entries, tabs, header lines and alert texts; no page is opened
 * or drawn here. tuiles and lignesPlus run through a fixed series of conditions on the modules,
 * the organisation's type and the answer of equipe::voit, and append entries built by entree or
 * ligne, so the order of the ifs is the display order. recusAEnvoyer and membresActifs reduce Json
 * rows to counts of the kind Contexte and ligneMembres take. The mutable state kept between calls
 * is the set of organisation ids behind noterNotice, oublierNotice and oublierNotices.
 */
#include "organisations/moyeu.h"
#include "base/extrait.h"

#include "core/main.h"
#include "credits/echeancier_ui.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "core/droits.h"
#include "team/equipe_liste.h"

#include <QHash>
#include <QSet>

namespace moyeu {

// "tontine" is not in the list, so a hub still on these defaults shows neither the tontine tile
// nor the old-activation row. Contexte copies the list as the starting value of its modules.
const QStringList &modulesParDefaut()
{
    static const QStringList m = {QStringLiteral("reunions"), QStringLiteral("epargne"), QStringLiteral("credit"),
        QStringLiteral("solidarite"), QStringLiteral("sanctions"), QStringLiteral("caisse"), QStringLiteral("cloture")};
    return m;
}

// Solidarity and sanctions do not count as money here: an organisation with only those two can get
// the "Caisse et fonds" tile but not the financial situation or the accounting.
bool Contexte::argent() const
{
    return a(QStringLiteral("epargne")) || a(QStringLiteral("credit")) || a(QStringLiteral("caisse"));
}

// An empty section matches nothing, and toujours wins before the protected sections are looked at.
// With verrous = ["caisse"], "caisse" gives true and "credits" false, while an empty section gives
// true only when toujours is set.
bool cadenas(const QString &rubrique, bool toujours, const QStringList &verrous)
{
    return toujours || (!rubrique.isEmpty() && verrous.contains(rubrique));
}

namespace {

// Common builder of both lists. The subtitle, right, badge and red icon keep their defaults;
// callers that need them set them on the returned entry.
Entree entree(
    const Contexte &c, QString page, QString libelle, QString icone, QString rubrique = {}, bool toujours = false)
{
    Entree e;
    e.page = std::move(page);
    e.libelle = std::move(libelle);
    e.icone = std::move(icone);
    e.rubrique = std::move(rubrique);
    e.toujours = toujours;
    // Reads e.rubrique and not the parameter, which was moved from two lines above and no longer
    // holds a reliable value.
    e.cadenas = cadenas(e.rubrique, e.toujours, c.verrous);
    return e;
}

// Builds a "Plus" row through entree, then turns its padlock off: rows do not show one. The
// section key stays in the entry, so the gate still receives it when the row is opened.
Entree ligne(const Contexte &c, QString page, QString titre, QString sousTitre, QString icone, QString rubrique = {})
{
    Entree e = entree(c, std::move(page), std::move(titre), std::move(icone), std::move(rubrique));
    e.sousTitre = std::move(sousTitre);
    e.cadenas = false;
    return e;
}

} // namespace

// A tile exists only when its whole condition holds, so the list may be empty. Conditions are
// independent: a private creditor with the credit module and the right to see credits gets both
// "Espace du créancier" and "Prêts et créances".
QList<Entree> tuiles(const Contexte &c)
{
    const Json &org = c.org;
    const QString type = regles::typeCodeDe(org);
    const bool prive = type == u"credit_prive";
    auto voit = [&](const char *s) { return equipe::voit(org, QString::fromUtf8(s)); };
    QList<Entree> t;
    // Only an organisation of type tontine gets this tile. Other types with the module on find the
    // same page in lignesPlus, whose test is the opposite one, so the page does not appear in both
    // lists.
    if (type == u"tontine" && c.a(QStringLiteral("tontine")) && voit("caisse"))
        t << entree(
            c, QStringLiteral("TontinesPage"), QStringLiteral("Cycles de tontine"), QStringLiteral("autorenew"));
    if (c.a(QStringLiteral("reunions")) && voit("reunions"))
        t << entree(c, QStringLiteral("ReunionsPage"), QStringLiteral("Réunions"), QStringLiteral("event_available"));
    if (prive && c.a(QStringLiteral("credit")) && voit("credits"))
        t << entree(c, QStringLiteral("EspaceCreancierPage"), QStringLiteral("Espace du créancier"),
            QStringLiteral("account_balance"), QStringLiteral("credits"));
    // Depends on the right alone, not on a module. The label comes from motMembre, the same call
    // as in libelleOnglet, so the tile and the tab use one word.
    if (voit("membres"))
        t << entree(c, QStringLiteral("MembresPage"),
            echeancier_ui::motMembre(org, {.majuscule = true, .pluriel = true}), QStringLiteral("groups"),
            QStringLiteral("membres"));
    if (c.a(QStringLiteral("credit")) && voit("credits"))
        t << entree(c, QStringLiteral("CreditsPage"),
            prive ? QStringLiteral("Prêts et créances") : QStringLiteral("Crédits"), QStringLiteral("payments"),
            QStringLiteral("credits"));
    // One of the three modules is enough, because they share this page. The cash count just below
    // needs the cash module itself.
    if ((c.a(QStringLiteral("caisse")) || c.a(QStringLiteral("solidarite")) || c.a(QStringLiteral("sanctions")))
        && voit("caisse"))
        t << entree(c, QStringLiteral("CaissePage"), QStringLiteral("Caisse et fonds"),
            QStringLiteral("account_balance_wallet"), QStringLiteral("caisse"));
    if (c.a(QStringLiteral("caisse")) && voit("caisse"))
        t << entree(c, QStringLiteral("ComptagePage"), QStringLiteral("Contrôle de caisse"),
            QStringLiteral("checklist"), QStringLiteral("caisse"));
    if (c.a(QStringLiteral("solidarite")) && voit("cas_sociaux"))
        t << entree(
            c, QStringLiteral("CasSociauxPage"), QStringLiteral("Cas sociaux"), QStringLiteral("volunteer_activism"));
    if (c.argent() && voit("situation"))
        t << entree(c, QStringLiteral("SituationPage"), QStringLiteral("Situation financière"),
            QStringLiteral("trending_up"), QStringLiteral("situation"));
    // The cash module already makes argent() true, so in effect the tile asks for that module and
    // the right. With savings or credit but no cash module, the page is reached through its row in
    // lignesPlus.
    if (c.argent() && c.a(QStringLiteral("caisse")) && voit("caisse"))
        t << entree(c, QStringLiteral("ComptabilitePage"), QStringLiteral("Comptabilité"), QStringLiteral("menu_book"),
            QStringLiteral("caisse"));
    if (c.a(QStringLiteral("reunions")) && voit("reunions"))
        t << entree(c, QStringLiteral("DecisionsPage"), QStringLiteral("Décisions de l'assemblée"),
            QStringLiteral("how_to_vote"));
    // An empty section with toujours set: the padlock shows whatever sections the device protects.
    if (c.a(QStringLiteral("cloture")) && voit("cloture"))
        t << entree(
            c, QStringLiteral("CloturePage"), QStringLiteral("Clôture du cycle"), QStringLiteral("flag"), {}, true);
    if (voit("alertes")) {
        Entree e =
            entree(c, QStringLiteral("AlertesPage"), QStringLiteral("Alertes"), QStringLiteral("notifications_active"));
        // The badge counts both levels but only the grave ones colour it: 0 grave and 3 attention
        // give 3 without red, 1 grave and 2 attention give 3 in red.
        e.badge = c.graves + c.attentions;
        e.rouge = c.graves > 0;
        t << e;
    }
    // The tile disappears once nothing is left to send; the archive stays reachable from its row
    // in lignesPlus, which asks for the same right and no count.
    if (voit("archive") && c.recus > 0) {
        Entree e = entree(c, QStringLiteral("ArchiveRecusPage"), QStringLiteral("Reçus à envoyer"),
            QStringLiteral("inventory_2"), QStringLiteral("archive"));
        e.badge = c.recus;
        t << e;
    }
    if (voit("reglages")) {
        // The rules page asks for the protection code itself: only the right
        // is checked here, and the padlock says the page is protected.
        Entree e =
            entree(c, QStringLiteral("ReglagesPage"), QStringLiteral("Réglages protégés"), QStringLiteral("tune"));
        e.droit = QStringLiteral("reglages");
        // Set by hand after entree, which computed false from the empty section and the unset
        // toujours.
        e.cadenas = true;
        t << e;
    }
    if (voit("equipe"))
        t << entree(c, QStringLiteral("EquipePage"), QStringLiteral("Équipe"), QStringLiteral("group_add"),
            QStringLiteral("equipe"));
    return t;
}

// Not empty whatever the context, since the application settings row at the end has no condition.
// Some pages are also tiles, and their conditions here may be wider or narrower than in tuiles, so
// a change to one list does not carry over to the other.
QList<Entree> lignesPlus(const Contexte &c)
{
    const Json &org = c.org;
    const QString type = regles::typeCodeDe(org);
    auto voit = [&](const char *s) { return equipe::voit(org, QString::fromUtf8(s)); };
    QList<Entree> l;
    if (voit("equipe"))
        l << ligne(c, QStringLiteral("EquipePage"), QStringLiteral("Équipe"),
            QStringLiteral("Inviter, rôles sur mesure, accès par lien et code"), QStringLiteral("group_add"),
            QStringLiteral("equipe"));
    if (voit("bailleurs"))
        l << ligne(c, QStringLiteral("BailleursPage"), QStringLiteral("Bailleurs de fonds"),
            QStringLiteral("Conventions, fonds reçus, accès et rapports"), QStringLiteral("handshake"),
            QStringLiteral("bailleurs"));
    if (voit("tableau"))
        l << ligne(c, QStringLiteral("TableauBordPage"), QStringLiteral("Tableau de bord"),
            QStringLiteral("Chiffres clés à partager, sans données personnelles"), QStringLiteral("dashboard"));
    if (type != u"tontine" && c.a(QStringLiteral("tontine")) && voit("caisse"))
        l << ligne(c, QStringLiteral("TontinesPage"), QStringLiteral("Tontines (activation ancienne)"),
            QStringLiteral(
                "Cycles créés avant v0.23 ; une nouvelle tontine se crée comme organisation « Tontine rotative »"),
            QStringLiteral("autorenew"));
    if (c.a(QStringLiteral("reunions")) && voit("reunions"))
        l << ligne(c, QStringLiteral("DecisionsPage"), QStringLiteral("Décisions de l'assemblée"),
            QStringLiteral("Votes numérotés, registre en PDF"), QStringLiteral("how_to_vote"));
    if (c.argent() && voit("performance"))
        l << ligne(c, QStringLiteral("PerformancePage"), QStringLiteral("Performance et confiance"),
            QStringLiteral("Santé du groupe, risque, indice de confiance, rappels, simulateur"),
            QStringLiteral("speed"));
    // Wider than the tile of the same page: savings or credit alone is enough, the cash module is
    // not required.
    if (c.argent() && voit("caisse"))
        l << ligne(c, QStringLiteral("ComptabilitePage"), QStringLiteral("Comptabilité"),
            QStringLiteral("Bilan, compte de résultat, journal, grand livre, balance, clôture des périodes"),
            QStringLiteral("menu_book"), QStringLiteral("caisse"));
    if (c.argent() && voit("caisse"))
        l << ligne(c, QStringLiteral("ValidationsPage"), QStringLiteral("À valider"),
            QStringLiteral("Crédits et sorties d'argent au-dessus du seuil : accord d'une deuxième personne"),
            QStringLiteral("verified_user"));
    if (voit("journal"))
        l << ligne(c, QStringLiteral("JournalPage"), QStringLiteral("Journal des opérations"),
            QStringLiteral("Qui a fait quoi, quand, sur quel téléphone ; annulations"), QStringLiteral("history"));
    if (voit("caisse") && c.a(QStringLiteral("caisse")))
        l << ligne(c, QStringLiteral("RapprochementPage"), QStringLiteral("Rapprochement Mobile Money et banque"),
            QStringLiteral("Solde Nuvra contre le relevé de l'opérateur ou de la banque"),
            QStringLiteral("phone_android"));
    // Neither a module nor a right is asked; the row is left out only when estBailleurInvite is
    // true for the organisation.
    if (!bailleurs::estBailleurInvite(org))
        l << ligne(c, QStringLiteral("RisquesReseauPage"), QStringLiteral("Contrôle des risques économiques"),
            QStringLiteral("Pyramide, Ponzi ou vraie vente multiniveau : analyser avant de payer"),
            QStringLiteral("report"));
    if (voit("archive"))
        l << ligne(c, QStringLiteral("ArchiveRecusPage"), QStringLiteral("Archive des reçus"),
            QStringLiteral("Tous les reçus et leur envoi"), QStringLiteral("inventory_2"), QStringLiteral("archive"));
    if (voit("devises"))
        l << ligne(c, QStringLiteral("DevisesPage"), QStringLiteral("Devises et taux"),
            QStringLiteral("Monnaies, taux manuels ou automatiques"), QStringLiteral("currency_exchange"),
            QStringLiteral("devises"));
    if (voit("reglages")) {
        Entree e = ligne(c, QStringLiteral("ReglagesPage"), QStringLiteral("Réglages protégés"),
            QStringLiteral("Parts, sanctions, pénalités, règles, cas sociaux"), QStringLiteral("tune"));
        // The row shows no padlock, unlike the tile, but carries the same right to be checked
        // before opening.
        e.droit = QStringLiteral("reglages");
        l << e;
    }
    // Two different names are at work: the row is listed when "modules" may be seen, but opening
    // it requires the right "reglages".
    if (voit("modules")) {
        Entree e = ligne(c, QStringLiteral("ModulesPage"), QStringLiteral("Modules et conformité"),
            QStringLiteral("Activer ou couper une rubrique (crédit, épargne, réunions…) · accès protégé"),
            QStringLiteral("extension"), QStringLiteral("modules"));
        e.droit = QStringLiteral("reglages");
        l << e;
    }
    l << ligne(c, QStringLiteral("ParametresPage"), QStringLiteral("Paramètres de l'application"),
        QStringLiteral("Compte, sécurité, notifications"), QStringLiteral("settings"));
    return l;
}

QString titreRole(const Json &org)
{
    // A made-to-measure role's name is the owner's free text.
    return QStringLiteral("Ton rôle : ") + extrait::pourListe(equipe::nomMonRole(org));
}

// "perso" is answered before the lookup. An empty description is shown as full rights, so a
// limited role needs a text in descriptionRole.
QString sousTitreRole(const QString &code)
{
    if (code == QLatin1String("perso"))
        return QStringLiteral("Tu vois seulement les rubriques que le propriétaire t'a ouvertes.");
    const QString description = equipe::descriptionRole(code);
    return description.isEmpty() ? QStringLiteral("Tous les droits sur cette organisation") : description;
}

// The numbers are identifiers, not positions: without meetings the list is {0, 2, 3}. They must
// stay in step with the cases of libelleOnglet.
QList<int> onglets(const Contexte &c)
{
    QList<int> o = {0};
    if (c.a(QStringLiteral("reunions")) && equipe::voit(c.org, QStringLiteral("reunions")))
        o << 1;
    if (equipe::voit(c.org, QStringLiteral("membres")))
        o << 2;
    o << 3;
    return o;
}

// Covers a tab that went away after it was chosen: 1 chosen with {0, 2, 3} available gives 0,
// which onglets puts in every list.
int ongletAffiche(int choisi, const QList<int> &disponibles)
{
    return disponibles.contains(choisi) ? choisi : 0;
}

QString libelleOnglet(int onglet, const Json &org)
{
    switch (onglet) {
    case 1: return QStringLiteral("Réunion");
    case 2: return echeancier_ui::motMembre(org, {.majuscule = true, .pluriel = true});
    case 3: return QStringLiteral("Plus");
    default: return QStringLiteral("Accueil");
    }
}

// Every occurrence of the separator is removed from the text of typeDe, not just one at an end.
QString ligneType(const Json &org)
{
    return appli::typeDe(org).remove(QStringLiteral(" · "));
}

// The count comes from the caller; cfg serves only for the start of the cycle, and without one the
// line stops after the count, as in "12 membre(s) actif(s)".
QString ligneMembres(const Json &org, int actifs, const Json &cfg)
{
    if (!equipe::voit(org, QStringLiteral("membres")))
        return {};
    // A private creditor's people are his borrowers.
    const QString mot =
        regles::typeCodeDe(org) == u"credit_prive" ? QStringLiteral("débiteur") : QStringLiteral("membre");
    QString t = QString::number(actifs) + u' ' + mot + QStringLiteral("(s) actif(s)");
    if (const auto debut = regles::debutCycle(cfg))
        t += QStringLiteral(" · cycle depuis le ") + credits::dateFr(*debut);
    return t;
}

// Anything but an array counts as 0, the value for which tuiles leaves out the receipts tile.
int recusAEnvoyer(const Json &recus)
{
    int n = 0;
    if (recus.is_array())
        for (const Json &r : recus)
            if (json::estNul(r, "envoye_le"))
                ++n;
    return n;
}

int membresActifs(const Json &membres)
{
    int n = 0;
    // Only an explicit boolean false excludes a member: {}, {"actif": null} and {"actif": false}
    // count as 2. Entries that are not objects are skipped.
    if (membres.is_array())
        for (const Json &m : membres)
            if (m.is_object() && !(m.contains("actif") && m["actif"].is_boolean() && !m["actif"].get<bool>()))
                ++n;
    return n;
}

// With nothing to report, the card comes back with empty texts and visible false. For 2 grave and
// 3 attention, the title counts 5 and the subtitle 2.
Irregularites irregularites(int graves, int attentions)
{
    Irregularites i;
    i.visible = graves + attentions > 0;
    if (!i.visible)
        return i;
    i.grave = graves > 0;
    i.titre = QString::number(graves + attentions) + QStringLiteral(" irrégularité(s) à suivre");
    i.sousTitre = graves == 0 ? QStringLiteral("Touche pour voir le détail")
                              : QString::number(graves) + QStringLiteral(" grave(s) · touche pour voir le détail");
    return i;
}

// Meant for at least one grave alert: 0 would fall into the plural form. Whatever the count, only
// the first message is quoted.
QString texteAlerteGrave(int graves, const QString &premierMessage)
{
    if (graves == 1)
        return QStringLiteral("Alerte grave : ") + premierMessage;
    return QString::number(graves) + QStringLiteral(" alertes graves. ") + premierMessage;
}

namespace {
// Lives until the process ends and is created on first use. There is no lock, so the functions
// that use it must be called from one thread.
QSet<QString> &notices()
{
    static QSet<QString> s;
    return s;
}
} // namespace

// The question also records the answer, so call it only when the notice is really about to be
// shown; a second call for the same id returns false.
bool noterNotice(const QString &orgId)
{
    if (notices().contains(orgId))
        return false;
    notices().insert(orgId);
    return true;
}

// An id that was not noted is simply ignored, so closing an organisation without grave alerts
// needs no test.
void oublierNotice(const QString &orgId)
{
    notices().remove(orgId);
}

void oublierNotices()
{
    notices().clear();
}

} // namespace moyeu
