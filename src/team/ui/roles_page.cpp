/*
 * Draws an organisation's custom roles as cards and edits one at a time in a second page. The list
 * shows locally stored data; a deletion or a finished edit fetches the team rows again and
 * reloads. The editor works on one state, m_etat: rights, hours and days reach it as they are
 * clicked, typed text only when lireChamps runs, so lireChamps must come before anything that uses
 * or replaces that state. Methods that wait are coroutines and test a QPointer to their page
 * afterwards, because it can be closed meanwhile.
 */
#include "team/ui/roles_page.h"
#include "platform/ui/texte.h"

#include "base/erreurs.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "engine/devises.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "team/ui/elements_equipe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *titreRolesPage(const QString &t, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Valeur, t, parent, theme::em());
    l->setContentsMargins(0, 12, 0, 0);
    return l;
}

PageOrg::Options optionsRoles()
{
    PageOrg::Options o;
    o.actualisation = false; // the page's own refresh also downloads the team rows
    o.largeurMax = 960;
    return o;
}

} // namespace

// --- RolesPage -------------------------------------------------------------------

RolesPage::RolesPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Rôles sur mesure"), optionsRoles(), parent)
{
    setObjectName(QStringLiteral("RolesPage"));
    // Takes the place of the refresh that optionsRoles switches off; true asks for the whole copy
    // before the team rows.
    barre()->ajouterActualisation([this]() { actualiserTout(true); });
    auto *nouveau = new ui::BoutonFlottant(QStringLiteral("Nouveau rôle"), this, QStringLiteral("add"));
    nouveau->setObjectName(QStringLiteral("nouveauRole"));
    // A null Json is not an object, and that is what RoleEditeurPage tests to tell a new role from
    // an edited one.
    connect(nouveau, &QPushButton::clicked, this, [this]() { ouvrirEditeur(Json()); });
    auto *raccourci = new QShortcut(QKeySequence::New, this);
    connect(raccourci, &QShortcut::activated, this, [this]() { ouvrirEditeur(Json()); });
}

// Only appends to corps(), so the body must have been emptied first, as definirOccupe does, or the
// cards would appear twice.
void RolesPage::afficher(const DonneesOrg &d)
{
    if (m_occupe) {
        corps()->addWidget(equipe_ui::barreOccupee(contenu()));
    }
    corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Crée le rôle exact dont ton organisation a besoin : ce que la personne peut "
                       "faire, jusqu'à quel montant, et à quelles heures. Le serveur refuse tout le "
                       "reste, même hors ligne au moment de l'envoi."),
        contenu()));
    // Counts the cards drawn, not the rows read. With three roles of which one is in m_caches it
    // ends at 2; with a single, hidden role it stays 0 and the empty-list text below appears
    // although d.roles() still has a row.
    int index = 0;
    for (const Json &role : d.roles()) {
        const QString id = json::texte(role, "id");
        if (m_caches.contains(id))
            continue;
        auto *c = new ui::Carte(contenu());
        c->setObjectName(QStringLiteral("role_") + id);
        c->definirCliquable(true);
        auto *rang = new QHBoxLayout(c);
        // The tuning icon the team page shows beside a role of this kind.
        auto *avatar = new QLabel(c);
        avatar->setPixmap(ui::imageIcone(QStringLiteral("tune"), theme::em(), 22));
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(theme::couleurDoux().name()));
        rang->addWidget(avatar, 0, Qt::AlignTop);
        auto *textes = new QVBoxLayout;
        textes->addWidget(ui::texte(ui::Role::Valeur, json::texte(role, "nom"), c));
        QStringList lignes;
        const QString description = json::texte(role, "description");
        if (!description.isEmpty())
            lignes << description;
        lignes << roles::resumeRole(role);
        // The same count that supprimer checks: while it is 1 or more, the delete button leads to
        // a refusal.
        lignes << QString::number(roles::porteurs(d.equipe(), id)) + QStringLiteral(" personne(s)");
        auto *sous = ui::texte(ui::Role::Note, lignes.join(QLatin1Char('\n')), c);
        sous->setObjectName(QStringLiteral("resume"));
        textes->addWidget(sous);
        rang->addLayout(textes, 1);
        auto *effacer = new QToolButton(c);
        effacer->setObjectName(QStringLiteral("supprimer"));
        effacer->setIcon(ui::icone(QStringLiteral("delete"), theme::bord()));
        effacer->setToolTip(QStringLiteral("Supprimer"));
        effacer->setEnabled(!m_occupe);
        effacer->setAutoRaise(true);
        rang->addWidget(effacer, 0, Qt::AlignTop);
        // Both handlers copy the row, since role is a loop reference that cannot be relied on by
        // the time of a click.
        connect(effacer, &QToolButton::clicked, this, [this, role]() { supprimer(role); });
        connect(c, &ui::Carte::touchee, this, [this, role]() { ouvrirEditeur(role); });
        corps()->addWidget(new ui::Apparition(c, index++, contenu()));
    }
    if (index == 0) {
        auto *vide = ui::texte(ui::Role::Note,
            QStringLiteral("Aucun rôle sur mesure pour le moment. Touche « Nouveau rôle » et pars d'un modèle."),
            contenu());
        vide->setObjectName(QStringLiteral("aucunRole"));
        corps()->addWidget(vide);
    }
    corps()->addSpacing(64); // room for the floating button
    corps()->addStretch(1);
}

// Redraws the whole body, because the busy bar and the state of the delete buttons are decided
// while afficher builds them. Before the first load there is nothing to draw: only the flag
// changes, and the first afficher picks it up.
void RolesPage::definirOccupe(bool oui)
{
    m_occupe = oui;
    if (estCharge()) {
        viderCorps();
        afficher(donnees());
    }
}

// Fetches the whole copy if complet is true, then the team rows, then reloads from what is stored.
// When the first download fails the second is skipped, but the reload still happens. With complet
// false, copieOk starts true and only the team rows are fetched.
QCoro::Task<> RolesPage::actualiserTout(bool complet)
{
    QPointer<RolesPage> garde(this);
    const QString id = orgId();
    bool copieOk = true;
    if (complet) {
        try {
            auto t = Local::actualiser(id);
            co_await std::move(t);
        } catch (...) {
            copieOk = false;
        }
        if (!garde)
            co_return;
    }
    if (copieOk) {
        try {
            auto t = Local::actualiserEquipe(id);
            co_await std::move(t);
        } catch (...) {
            // The stored rows stay; the list shows them.
        }
    }
    if (garde)
        recharger();
}

QCoro::Task<QVariant> editerRole(QWidget *depuis, Json org, Json role)
{
    ui::Navigateur *nav = ui::Navigateur::de(depuis);
    // Without a navigator the result is the same invalid QVariant as for an editor left without
    // saving, so ouvrirEditeur has one case to test.
    if (!nav)
        co_return QVariant();
    auto poussee = nav->pousser(new RoleEditeurPage(std::move(org), std::move(role)));
    co_return co_await std::move(poussee);
}

QCoro::Task<> RolesPage::ouvrirEditeur(Json role)
{
    QPointer<RolesPage> garde(this);
    auto edition = editerRole(this, org(), std::move(role));
    const QVariant r = co_await std::move(edition);
    if (garde && r.isValid())
        actualiserTout(false);
}

// role is taken by value because definirOccupe(true) rebuilds the cards, and with them the click
// handler this call may have come from, while the coroutine is still running.
QCoro::Task<> RolesPage::supprimer(Json role)
{
    if (m_occupe)
        co_return;
    const QString id = json::texte(role, "id");
    // Refused on the device first: every team row counts, whatever its status.
    const int n = roles::porteurs(donnees().equipe(), id);
    if (n >= 1) {
        appli::msg(this, roles::refusPorteurs(n));
        co_return;
    }
    QPointer<RolesPage> garde(this);
    auto *d =
        new ui::DialogueSaisie(this, QStringLiteral("Supprimer « ") + json::texte(role, "nom") + QStringLiteral(" » ?"),
            QStringLiteral("Le rôle disparaît de la liste. Les opérations déjà faites gardent le nom "
                           "de leur auteur."),
            QStringLiteral("Supprimer"));
    d->setObjectName(QStringLiteral("confirmerSuppression"));
    d->definirDanger(true);
    // The dialog is opened on the page and may be destroyed with it during the wait, so it has a
    // pointer of its own, tested apart from garde.
    QPointer<QDialog> dialogue(d);
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (dialogue)
        dialogue->deleteLater();
    if (!garde || r != QDialog::Accepted)
        co_return;

    definirOccupe(true);
    try {
        auto t = roles::supprimer(id);
        const int supprimes = co_await std::move(t);
        if (garde) {
            if (supprimes == 0) {
                appli::msg(this,
                    QStringLiteral("Le serveur n'a rien supprimé (déjà supprimé ?). Tire la liste vers le bas "
                                   "pour l'actualiser."));
            } else {
                // Hides the card without waiting for the refresh: the redraw at the end skips this
                // id even if the local rows still hold it. When the server deleted nothing, the id
                // is not added and the card stays.
                m_caches.insert(id);
                appli::msg(this, QStringLiteral("Rôle supprimé."));
            }
            actualiserTout(false);
        }
    } catch (...) {
        // A role still given to someone gets its own sentence.
        const std::exception_ptr e = std::current_exception();
        if (garde)
            appli::msg(this, roles::erreurSuppression(texteErreur(e), horsligne::lisible(e)));
    }
    if (garde)
        definirOccupe(false);
}

// --- RoleEditeurPage -------------------------------------------------------------

RoleEditeurPage::RoleEditeurPage(Json org, Json role, QWidget *parent)
    : ui::PageDefilante(
        role.is_object() ? QStringLiteral("Modifier le rôle") : QStringLiteral("Nouveau rôle"), parent, 960),
      m_org(std::move(org)), m_role(std::move(role))
{
    // The title above tests the role parameter, as the base class is built before m_role takes the
    // value over; from here on only m_role holds it.
    setObjectName(QStringLiteral("RoleEditeurPage"));
    // m_etat has to be filled before the fields below, which take their first text from it. An
    // edited role is unpacked from its row; a new one keeps the default state and gets an id.
    if (m_role.is_object())
        m_etat = roles::etatDe(m_role);
    else
        m_idNouveau = horsligne::nouvelId();

    if (!m_role.is_object())
        ajouterModeles();

    corps()->addWidget(titreRolesPage(QStringLiteral("Nom du rôle"), contenu()));
    m_nom = new QLineEdit(m_etat.nom, contenu());
    m_nom->setObjectName(QStringLiteral("nom"));
    m_nom->setPlaceholderText(QStringLiteral("Ex. Caissier du marché"));
    corps()->addWidget(m_nom);
    ui::bornerChamp(m_nom, 40);
    m_description = new QLineEdit(m_etat.description, contenu());
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("À quoi sert ce rôle (facultatif)"));
    corps()->addWidget(m_description);
    ui::bornerChamp(m_description, "description");

    corps()->addWidget(titreRolesPage(QStringLiteral("Ce que la personne peut voir et faire"), contenu()));
    corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Pour chaque rubrique : aucun accès, voir seulement, ou saisir. La personne ne "
                       "voit RIEN d'autre : les autres rubriques sont cachées et le serveur ne lui "
                       "envoie pas leurs données."),
        contenu()));
    m_avisLabel = ui::texte(ui::Role::Corps, QString(), contenu(), theme::bord());
    m_avisLabel->setObjectName(QStringLiteral("avis"));
    m_avisLabel->hide();
    corps()->addWidget(m_avisLabel);
    // m_droits, m_plafonds and m_horaire are fixed places in the page. The dessiner methods empty
    // and refill each one separately, so redrawing the rights leaves the amounts being typed
    // alone.
    m_droits = new QWidget(contenu());
    corps()->addWidget(m_droits);

    corps()->addWidget(titreRolesPage(QStringLiteral("Plafonds d'argent"), contenu()));
    corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Montant maximum par opération et total maximum par jour, pour chaque devise. "
                       "Laisse vide pour « sans plafond ». Au-delà, le serveur refuse l'opération et "
                       "la personne doit s'adresser à toi."),
        contenu()));
    m_plafonds = new QWidget(contenu());
    corps()->addWidget(m_plafonds);

    corps()->addWidget(titreRolesPage(QStringLiteral("Heures et jours de service"), contenu()));
    m_horaire = new QWidget(contenu());
    corps()->addWidget(m_horaire);
    corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Une opération faite hors ligne pendant les heures de service est acceptée quand "
                       "elle arrive plus tard (jusqu'à 3 jours)."),
        contenu()));
    corps()->addSpacing(64);
    corps()->addStretch(1);

    m_enregistrer = new ui::BoutonFlottant(QStringLiteral("Enregistrer"), this, QStringLiteral("check"));
    m_enregistrer->setObjectName(QStringLiteral("enregistrer"));
    connect(m_enregistrer, &QPushButton::clicked, this, [this]() { enregistrer(); });
    auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(raccourci, &QShortcut::activated, this, [this]() { enregistrer(); });
    connect(m_nom, &QLineEdit::returnPressed, this, [this]() { enregistrer(); });
    auto *echap = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(echap, &QShortcut::activated, this, [this]() { fermer(); });

    // Drawing comes after the widgets it fills have been created. chargerDevises goes last: until
    // it ends, dessinerPlafonds shows a busy bar, and when it ends the limits are drawn again.
    dessinerDroits();
    dessinerPlafonds();
    dessinerHoraire();
    chargerDevises();
}

// A new role starts from one of the models, chosen by a chip.
void RoleEditeurPage::ajouterModeles()
{
    corps()->addWidget(titreRolesPage(QStringLiteral("Partir d'un modèle"), contenu()));
    auto *puces = new QWidget(contenu());
    // Three to a row, fewer in a narrow window.
    auto *grille = ui::Flux::colonnes(170, 6);
    grille->bornerColonnes(1, 3);
    puces->setLayout(grille);
    grille->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < roles::modeles().size(); ++i) {
        auto *p = new ui::Puce(roles::modeles()[i].nom, ui::Puce::Choix, puces);
        p->setCheckable(false);
        connect(p, &QPushButton::clicked, this, [this, i]() { appliquerModele(i); });
        grille->addWidget(p);
    }
    corps()->addWidget(puces);
}

// Each currency maps to a pair: first is the limit per operation, second the limit per day. The
// result is null for a code with no row on screen, which is the case for every code while the
// currencies load.
QLineEdit *RoleEditeurPage::champPlafond(const QString &code, bool parJour) const
{
    const auto it = m_champsPlafonds.find(code);
    if (it == m_champsPlafonds.end())
        return nullptr;
    return parJour ? it->second : it->first;
}

QString RoleEditeurPage::avis() const
{
    return m_avisLabel->isVisible() || !m_avisLabel->text().isEmpty() ? m_avisLabel->text() : QString();
}

// Rights, hours, days and time zone are not read here because their handlers write them to m_etat
// at once. While the currencies load, m_devises is empty and the loop does nothing, so a save made
// that early keeps the limits the role came with.
void RoleEditeurPage::lireChamps()
{
    m_etat.nom = m_nom->text();
    m_etat.description = m_description->text();
    for (const QString &code : m_devises) {
        roles::Plafond *p = m_etat.plafond(code);
        if (QLineEdit *e = champPlafond(code, false))
            p->operation = e->text();
        if (QLineEdit *e = champPlafond(code, true))
            p->jour = e->text();
    }
}

// Const for the caller, yet it updates m_etat: the fields are read first so that the copy returned
// holds what is on screen.
roles::EtatRole RoleEditeurPage::etat() const
{
    auto *moi = const_cast<RoleEditeurPage *>(this);
    moi->lireChamps();
    return m_etat;
}

QCoro::Task<> RoleEditeurPage::chargerDevises()
{
    QPointer<RoleEditeurPage> garde(this);
    std::optional<QStringList> table;
    try {
        auto t = devises::chargerDevises(m_org);
        const InfoDevises info = co_await std::move(t);
        table = info.codes;
    } catch (...) {
        // The reference currency's fields alone.
    }
    if (!garde)
        co_return;
    lireChamps();
    m_devises = roles::devisesAffichees(table, m_etat, json::texte(m_org, "devise_reference"));
    // Set before the draw, or dessinerPlafonds would put the busy bar back and return.
    m_devisesChargees = true;
    dessinerPlafonds();
    emit devisesPretes();
}

// Reads the fields first, so the model is applied over what the user typed and not over older
// text, then writes name and description back into their fields. The notice about an earlier
// choice is cleared. The limits are not redrawn: their fields keep their text.
void RoleEditeurPage::appliquerModele(int index)
{
    if (index < 0 || index >= roles::modeles().size())
        return;
    lireChamps();
    roles::appliquerModele(m_etat, roles::modeles()[index]);
    m_nom->setText(m_etat.nom);
    m_description->setText(m_etat.description);
    m_avis.clear();
    dessinerDroits();
    dessinerHoraire();
}

// Changes m_etat.droits, then asks resteVisible about the result; the order matters because the
// notice concerns the rights after the change. An index outside roles::rubriques() is ignored.
void RoleEditeurPage::choisirNiveau(int rubrique, int niveau)
{
    if (rubrique < 0 || rubrique >= roles::rubriques().size())
        return;
    const roles::RubriqueRole &r = roles::rubriques()[rubrique];
    roles::definirNiveau(m_etat.droits, r, niveau);
    m_avis = roles::resteVisible(r, m_etat.droits, niveau).value_or(QString());
    dessinerDroits();
}

void RoleEditeurPage::cocherExtra(const QString &cle, bool coche)
{
    roles::cocherExtra(m_etat.droits, cle, coche);
    m_avis.clear();
    dessinerDroits();
}

// The redraw is needed because the two hour lists exist only while the limit is on. The switch
// passes the current debut and fin, so turning it off and on again brings back the same hours, for
// instance 8 to 17.
void RoleEditeurPage::definirHeures(bool oui, int debut, int fin)
{
    m_etat.heures = oui;
    m_etat.debut = debut;
    m_etat.fin = fin;
    dessinerHoraire();
}

void RoleEditeurPage::basculerJour(int jour, bool choisi)
{
    if (choisi)
        m_etat.jours.insert(jour);
    else
        m_etat.jours.remove(jour);
    dessinerHoraire();
}

// Rebuilds every card from m_etat.droits, not just the one clicked: all rubrics read the same
// collection of rights, so one change can show in several cards.
void RoleEditeurPage::dessinerDroits()
{
    ui::vider(m_droits);
    // A local copy, so the no-access sentence is never stored in m_avis and goes away by itself at
    // the first draw with a right in m_etat.droits. A notice from choisirNiveau takes precedence
    // over it.
    QString avis = m_avis;
    if (avis.isEmpty() && m_etat.droits.isEmpty())
        avis = QStringLiteral("Aucun accès choisi : la personne ne verra que le nom de l'organisation.");
    m_avisLabel->setText(avis);
    m_avisLabel->setVisible(!avis.isEmpty());

    // Two to a row, one in a narrow window.
    auto *grille = ui::Flux::colonnes(260, 6);
    grille->bornerColonnes(1, 2);
    // QWidget does not accept a second layout, so this depends on ui::vider having removed the
    // previous one along with the cards.
    m_droits->setLayout(grille);
    grille->setContentsMargins(0, 0, 0, 0);
    const auto &rubriques = roles::rubriques();
    for (int i = 0; i < rubriques.size(); ++i) {
        const roles::RubriqueRole &r = rubriques[i];
        const int niveau = roles::niveauRubrique(r, m_etat.droits);
        auto *c = new ui::Carte(m_droits);
        c->setObjectName(QStringLiteral("rubrique_%1").arg(i));
        auto *l = new QVBoxLayout(c);
        auto *tete = new QHBoxLayout;
        auto *pastille = new QLabel(c);
        pastille->setPixmap(ui::imageIcone(QStringLiteral("circle"), niveau == 0 ? theme::gris() : theme::em(), 12));
        tete->addWidget(pastille);
        tete->addWidget(ui::texte(ui::Role::Valeur, r.titre, c), 1);
        l->addLayout(tete);
        l->addWidget(ui::texte(ui::Role::Note, r.description, c));
        auto *segments = new QHBoxLayout;
        segments->setSpacing(0);
        auto *groupe = new QButtonGroup(c);
        // Captures by reference, as it is called only within this turn of the loop. The click
        // handler inside outlives the loop and so copies i and n.
        auto ajouter = [&](const QString &libelle, int n) {
            auto *b = new ui::Puce(libelle, ui::Puce::Choix, c);
            b->setChecked(n == niveau);
            b->setObjectName(QStringLiteral("niveau_%1").arg(n));
            groupe->addButton(b, n);
            segments->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, i, n]() { choisirNiveau(i, n); });
        };
        // Level numbers are fixed, not positions: 0 none, 1 read, 2 write. A rubric with no read
        // right offers 0 and 2, and its second chip still passes 2 to choisirNiveau.
        ajouter(QStringLiteral("Aucun"), 0);
        if (!r.droitLecture.isEmpty())
            ajouter(r.libelleLecture, 1);
        if (!r.droitEcriture.isEmpty())
            ajouter(r.libelleEcriture, 2);
        segments->addStretch(1);
        l->addLayout(segments);
        for (const auto &[cle, libelle] : r.extras) {
            auto *case_ = new QCheckBox(libelle, c);
            case_->setObjectName(QStringLiteral("extra_") + cle);
            // Checked before the connection is made; the other way round, toggled would call
            // cocherExtra, which redraws while this draw is still running.
            case_->setChecked(m_etat.droits.contains(cle));
            connect(case_, &QCheckBox::toggled, this, [this, cle](bool oui) { cocherExtra(cle, oui); });
            l->addWidget(case_);
        }
        l->addStretch(1);
        grille->addWidget(c);
    }
}

void RoleEditeurPage::dessinerPlafonds()
{
    // What was typed survives the redraw.
    if (!m_champsPlafonds.isEmpty())
        lireChamps();
    // The map holds bare pointers to the fields, so it is emptied before ui::vider removes them,
    // but after lireChamps, which finds the fields through it.
    m_champsPlafonds.clear();
    ui::vider(m_plafonds);
    auto *grille = new QGridLayout(m_plafonds);
    grille->setContentsMargins(0, 0, 0, 0);
    if (!m_devisesChargees) {
        grille->addWidget(equipe_ui::barreOccupee(m_plafonds), 0, 0, 1, 3);
        return;
    }
    int ligne = 0;
    for (const QString &code : m_devises) {
        const roles::Plafond *p = nullptr;
        for (const roles::Plafond &x : m_etat.plafonds)
            if (x.code == code)
                p = &x;
        auto *c = ui::texte(ui::Role::Valeur, code, m_plafonds);
        // sans borne : des montants, lus à l'enregistrement
        auto *op = new QLineEdit(p ? p->operation : QString(), m_plafonds);
        op->setObjectName(QStringLiteral("operation_") + code);
        op->setPlaceholderText(QStringLiteral("Par opération"));
        op->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // sans borne : un montant, lu à l'enregistrement
        auto *jour = new QLineEdit(p ? p->jour : QString(), m_plafonds);
        jour->setObjectName(QStringLiteral("jour_") + code);
        jour->setPlaceholderText(QStringLiteral("Par jour"));
        jour->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        grille->addWidget(c, ligne, 0);
        grille->addWidget(op, ligne, 1);
        grille->addWidget(jour, ligne, 2);
        m_champsPlafonds.insert(code, {op, jour});
        ++ligne;
    }
    grille->setColumnStretch(1, 1);
    grille->setColumnStretch(2, 1);
}

void RoleEditeurPage::dessinerHoraire()
{
    ui::vider(m_horaire);
    auto *l = new QVBoxLayout(m_horaire);
    l->setContentsMargins(0, 0, 0, 0);

    auto *rang = new QHBoxLayout;
    auto *textes = new QVBoxLayout;
    textes->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Limiter les heures"), m_horaire));
    textes->addWidget(ui::texte(ui::Role::Note,
        m_etat.heures ? QStringLiteral("Les opérations d'argent sont refusées en dehors de ces heures")
                      : QStringLiteral("Toute la journée"),
        m_horaire));
    rang->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(m_horaire);
    inter->setObjectName(QStringLiteral("heures"));
    inter->setCheckable(true);
    // Set before connecting: toggled would otherwise call definirHeures, and through it this
    // method again, in the middle of the draw.
    inter->setChecked(m_etat.heures);
    connect(inter, &QAbstractButton::toggled, this, [this](bool oui) { definirHeures(oui, m_etat.debut, m_etat.fin); });
    rang->addWidget(inter);
    l->addLayout(rang);

    if (m_etat.heures) {
        auto *heures = new QHBoxLayout;
        auto *de = new QComboBox(m_horaire);
        de->setObjectName(QStringLiteral("debut"));
        // The start goes from 0 to 23 and the end from 1 to 24, so a whole day can be written as 0
        // to 24. The hour is kept as item data: in the end list 24 sits at index 23, which is why
        // findData is used and not the hour as an index.
        for (int h = 0; h <= 23; ++h)
            de->addItem(QString::number(h) + QStringLiteral(" h"), h);
        de->setCurrentIndex(de->findData(m_etat.debut));
        auto *a = new QComboBox(m_horaire);
        a->setObjectName(QStringLiteral("fin"));
        for (int h = 1; h <= 24; ++h)
            a->addItem(QString::number(h) + QStringLiteral(" h"), h);
        a->setCurrentIndex(a->findData(m_etat.fin));
        connect(de, &QComboBox::activated, this, [this, de](int) { m_etat.debut = de->currentData().toInt(); });
        connect(a, &QComboBox::activated, this, [this, a](int) { m_etat.fin = a->currentData().toInt(); });
        heures->addWidget(new QLabel(QStringLiteral("De"), m_horaire));
        heures->addWidget(de, 1);
        heures->addWidget(new QLabel(QStringLiteral("Jusqu'à"), m_horaire));
        heures->addWidget(a, 1);
        l->addLayout(heures);
    }

    // The days wrap in a narrow window.
    auto *jours = new ui::Flux(nullptr, 6);
    static const char *noms[] = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
    // Days count from 1, the array from 0: j = 1 takes noms[0], "lun", and j = 7 takes noms[6],
    // "dim".
    for (int j = 1; j <= 7; ++j) {
        auto *p = new ui::Puce(QString::fromLatin1(noms[j - 1]), ui::Puce::Filtre, m_horaire);
        p->setObjectName(QStringLiteral("jour_%1").arg(j));
        p->setCheckable(true);
        p->setChecked(m_etat.jours.contains(j));
        connect(p, &QPushButton::clicked, this, [this, j](bool oui) { basculerJour(j, oui); });
        jours->addWidget(p);
    }
    l->addLayout(jours);

    auto *fuseau = new QComboBox(m_horaire);
    fuseau->setObjectName(QStringLiteral("fuseau"));
    fuseau->setAccessibleName(QStringLiteral("Fuseau horaire des heures de service"));
    for (const auto &[cle, libelle] : roles::fuseaux())
        fuseau->addItem(libelle, cle);
    // findData gives -1 for a zone that is not in the list, and max turns it into 0, so the first
    // entry is displayed. This sets the display only; m_etat.fuseau changes when the user picks an
    // entry.
    fuseau->setCurrentIndex(std::max(0, fuseau->findData(m_etat.fuseau)));
    connect(
        fuseau, &QComboBox::activated, this, [this, fuseau](int) { m_etat.fuseau = fuseau->currentData().toString(); });
    l->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Fuseau horaire des heures de service"), m_horaire));
    l->addWidget(fuseau);
}

// Reads the fields, lets ligneRole check them and build the row, sends it, then closes with the
// id. After a failure the page stays open with its text and the button comes back for another try.
QCoro::Task<> RoleEditeurPage::enregistrer()
{
    if (m_enregistrement)
        co_return;
    lireChamps();
    const roles::LigneRole r = roles::ligneRole(m_etat, json::texte(m_org, "id"));
    if (!r.erreur.isEmpty()) {
        appli::msg(this, r.erreur);
        co_return;
    }
    QPointer<RoleEditeurPage> garde(this);
    const bool nouveau = !m_role.is_object();
    const QString nom = m_etat.nom.trimmed();
    // Disabling the button is not enough, as Ctrl+Enter and Return in the name field call this
    // method directly; the flag stops them. Both are set after the checks, so a refused field
    // leaves nothing to undo.
    m_enregistrement = true;
    m_enregistrer->setEnabled(false);
    m_enregistrer->setText(QStringLiteral("…"));
    try {
        auto t = roles::enregistrer(r.ligne, nouveau ? m_idNouveau : json::texte(m_role, "id"), nouveau);
        const QString id = co_await std::move(t);
        if (!garde)
            co_return;
        appli::msg(this,
            nouveau ? QStringLiteral("Rôle « ") + nom + QStringLiteral(" » créé.")
                    : QStringLiteral("Rôle « ") + nom
                    + QStringLiteral(" » enregistré. Les personnes qui l'ont reçoivent les nouveaux droits "
                                     "tout de suite."));
        m_enregistrement = false;
        // The id becomes the result of editerRole, and a valid result is what makes ouvrirEditeur
        // refresh the list.
        fermer(id);
        co_return;
    } catch (...) {
        // A taken name or a server without custom roles gets its own sentence.
        const std::exception_ptr e = std::current_exception();
        if (garde)
            appli::msg(this, roles::erreurEnregistrement(texteErreur(e), horsligne::lisible(e)));
    }
    if (!garde)
        co_return;
    m_enregistrement = false;
    m_enregistrer->setEnabled(true);
    m_enregistrer->setText(QStringLiteral("Enregistrer"));
}
