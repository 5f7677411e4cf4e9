#pragma once
// What the organisation hub shows, decided from values: which tiles and
// "Plus" rows exist and how each opens, the padlocks, the tabs and their
// fallback, the header lines, the irregularities card and the grave-alert
// notice. The hub's widgets only lay these out.

#include "base/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace moyeu {

// The modules a hub assumes until its data is loaded.
const QStringList &modulesParDefaut();

// What the entries depend on.
struct Contexte
{
    Json org = Json::object();
    QStringList modules = modulesParDefaut();
    int graves = 0; // alerts of level grave
    int attentions = 0; // alerts of level attention
    int recus = 0; // archived receipts not sent yet
    QStringList verrous; // the device's protected sections

    bool a(const QString &code) const { return modules.contains(code); }
    // Any of the money modules (savings, credit, cash).
    bool argent() const;
};

// One tile of the home grid or one row of the "Plus" list.
struct Entree
{
    QString page; // name of the page in the registry
    QString libelle;
    QString sousTitre; // rows only
    QString icone; // the icon's name in the icon font
    QString rubrique; // protected-section key passed to the gate (may be empty)
    bool toujours = false; // the gate is asked even for an unprotected section
    QString droit; // right checked before opening (empty: none)
    bool cadenas = false;
    int badge = 0;
    bool rouge = false; // icon in the losses colour

    bool operator==(const Entree &) const = default;
};

// The padlock of a tile: always for a forced gate, else when its section is
// protected on this device.
bool cadenas(const QString &rubrique, bool toujours, const QStringList &verrous);

QList<Entree> tuiles(const Contexte &c);
QList<Entree> lignesPlus(const Contexte &c);

// The role card of the "Plus" list.
QString titreRole(const Json &org);
QString sousTitreRole(const QString &codeRole);

// The hub's tabs: 0 home, 1 meetings, 2 members, 3 "Plus".
QList<int> onglets(const Contexte &c);
// The tab shown: the chosen one when available, else home.
int ongletAffiche(int choisi, const QList<int> &disponibles);
// The members tab's label ("Membres" or "Débiteurs").
QString libelleOnglet(int onglet, const Json &org);

// Header lines.
QString ligneType(const Json &org);
// "N membre(s) actif(s)[ · cycle depuis le …]" ("débiteur(s)" for a private
// creditor); empty when the user may not
// see members.
QString ligneMembres(const Json &org, int actifs, const Json &cfg);
// Archived receipts whose sending date is still empty.
int recusAEnvoyer(const Json &recus);
// Members whose actif is not false.
int membresActifs(const Json &membres);

// The irregularities card (absent when G + A is 0).
struct Irregularites
{
    bool visible = false;
    bool grave = false;
    QString titre;
    QString sousTitre;
};
Irregularites irregularites(int graves, int attentions);

// The notice of grave alerts, with the first grave alert's message.
QString texteAlerteGrave(int graves, const QString &premierMessage);
// Notes that the organisation's notice is said while it is open: true the
// first time only, until oublierNotice (the organisation closed: the next
// opening says it again).
bool noterNotice(const QString &orgId);
void oublierNotice(const QString &orgId);
// Tests: a new run.
void oublierNotices();

} // namespace moyeu
