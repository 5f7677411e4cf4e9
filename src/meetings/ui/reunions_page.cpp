/*
 * Builds the meetings hub from the loaded data and opens the pages and dialogs reached from it.
 * afficher computes the active members, alerts and decimals once and hands them to the methods
 * that fill corps() from top to bottom. Clicks start coroutines: pages go through ouvrir or
 * ouvrirP, which wait and then reload, while the expense dialog leads to a reload only when a row
 * comes back. The page can be destroyed during such a wait, so a QPointer guards the reload. The
 * object name of the expense button is how Ctrl+D finds it.
 */
#include "meetings/ui/reunions_page.h"

#include "cash/ui/depense_ui.h"

#include "base/theme.h"
#include "pages/protection_ui.h"
#include "engine/regles.h"
#include "meetings/alertes.h"
#include "meetings/reunions.h"
#include "meetings/ui/reunion_choix.h"
#include "meetings/ui/reunion_detail.h"
#include "meetings/ui/reunion_page.h"
#include "platform/ui/texte.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsReunionsPage()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}

// A clickable row of a list: badge, two lines, an optional value at the end.
ui::Carte *rangee(const QString &nom, QWidget *badgeW, const QString &titre, QWidget *apresTitre,
    const QString &sousTitre, const QString &fin, QWidget *parent)
{
    auto *r = new ui::Carte(parent);
    r->setObjectName(nom);
    r->definirCliquable(true);
    auto *l = new QHBoxLayout(r);
    l->setContentsMargins(12, 8, 12, 8);
    l->setSpacing(12);
    // The badge comes without a parent; the row takes ownership here, as it does for apresTitre
    // below.
    badgeW->setParent(r);
    l->addWidget(badgeW);
    auto *textes = new QVBoxLayout();
    textes->setSpacing(2);
    auto *ligneTitre = new QHBoxLayout();
    ligneTitre->setSpacing(6);
    // On one line where there is room, wrapped in a narrow window.
    auto *t = ui::texte<ui::TexteSouple>(ui::Role::Valeur, titre, r);
    t->setObjectName(QStringLiteral("titre"));
    ligneTitre->addWidget(t);
    if (apresTitre) {
        apresTitre->setParent(r);
        ligneTitre->addWidget(apresTitre);
    }
    ligneTitre->addStretch(1);
    textes->addLayout(ligneTitre);
    if (!sousTitre.isEmpty()) {
        auto *s = ui::texte(ui::Role::PetiteNote, sousTitre, r);
        s->setObjectName(QStringLiteral("sousTitre"));
        textes->addWidget(s);
    }
    // The stretch of 1 gives the texts all spare width and pushes fin to the right edge.
    l->addLayout(textes, 1);
    if (!fin.isEmpty()) {
        auto *f = ui::texte(ui::Role::Valeur, fin, r, theme::em());
        f->setObjectName(QStringLiteral("fin"));
        f->setWordWrap(false);
        l->addWidget(f);
    }
    return r;
}

QLabel *titreSection(const QString &texte, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Fort, texte, parent);
    l->setContentsMargins(0, 10, 0, 2);
    return l;
}

} // namespace

// org is passed on without std::move because the title reads nom from it in the same call. Both
// shortcuts are created once here, while their buttons depend on the data displayed, so each looks
// for its button when triggered.
ReunionsPage::ReunionsPage(Json org, QWidget *parent)
    : PageOrg(org, QStringLiteral("Réunions · ") + json::valeurTexte(org, "nom"), optionsReunionsPage(), parent)
{
    setObjectName(QStringLiteral("reunionsPage"));
    auto *nouvelle = new QAction(this);
    nouvelle->setShortcut(QKeySequence::New);
    // Active only while the focus is in this page or one of its children, so other pages can use
    // the same keys.
    nouvelle->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(nouvelle, &QAction::triggered, this, [this]() {
        // The shortcut obeys the button: there is none without the right, and it is disabled when
        // no member is active.
        if (m_nouvelle && m_nouvelle->isEnabled())
            nouvelleReunion();
    });
    addAction(nouvelle);
    auto *depense = new QAction(this);
    depense->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    depense->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(depense, &QAction::triggered, this, [this]() {
        // Found by name at each press, because raccourcis may not have created the button; click()
        // also does nothing on a disabled one.
        if (auto *p =
                findChild<QPushButton *>(QStringLiteral("raccourci_") + QLatin1String(reunions::raccourciDepense)))
            p->click();
    });
    addAction(depense);
}

// Each helper appends to corps(), so the order of the calls is the order on screen. The alerts
// feed two places: their count goes to the shortcuts, their split by member to the member rows.
void ReunionsPage::afficher(const DonneesOrg &d)
{
    const VueDonnees bundle = d.vue();
    const reunions::Decimales dec = caisse::decimalesDe(&devises());
    const Json actifs = reunions::membresActifs(bundle);
    const QList<Alerte> alertes = alertes::calculerAlertes(d, &devises());
    int nonInfo = 0;
    // The comparison adds 1 or 0: one info alert and two of other levels give 2.
    for (const Alerte &a : alertes)
        nonInfo += a.niveau != Niveau::info;

    boutonNouvelleReunion(actifs);
    raccourcis(bundle, nonInfo);
    carteProchaine(bundle);
    // 5 to 8: members and history side by side (one under the other in a
    // narrow window).
    auto *colonnes = ui::Flux::colonnes(300, 20);
    colonnes->ajouterLayout(colonneMembres(d, bundle, actifs, alertes::parMembre(alertes), dec));
    colonnes->ajouterLayout(colonneHistorique(bundle, dec));
    corps()->addLayout(colonnes);
    corps()->addStretch(1);
}

// 2. A new meeting, for those who may record one.
void ReunionsPage::boutonNouvelleReunion(const Json &actifs)
{
    // Reset before the right is checked, so a display without the button cannot leave the pointer
    // of an earlier one for Ctrl+N.
    m_nouvelle = nullptr;
    if (!equipe::peut(org(), QStringLiteral("reunion")))
        return;
    m_nouvelle = new ui::BoutonPlein(QStringLiteral("Nouvelle réunion"), contenu());
    m_nouvelle->setObjectName(QStringLiteral("nouvelleReunion"));
    m_nouvelle->setMinimumHeight(48);
    m_nouvelle->setToolTip(QStringLiteral("Ctrl+N"));
    m_nouvelle->setEnabled(!actifs.empty());
    connect(m_nouvelle, &QPushButton::clicked, this, [this]() { nouvelleReunion(); });
    corps()->addWidget(m_nouvelle);
}

// 3. Shortcuts to the pages that exist.
void ReunionsPage::raccourcis(const VueDonnees &bundle, int nonInfo)
{
    auto *puces = new ui::Flux(nullptr, 8);
    for (const reunions::Raccourci &r : reunions::raccourcis(org(), bundle, nonInfo, reunions::recusAEnvoyer(bundle))) {
        const bool depense = r.page == QLatin1String(reunions::raccourciDepense);
        // The expense shortcut opens a dialog and needs no registered page; the others are left
        // out when the registry lacks theirs.
        if (!depense && !registre::existe(r.page))
            continue;
        auto *p = new ui::Puce(r.texte, ui::Puce::Choix, contenu());
        p->setCheckable(false);
        p->setObjectName(QStringLiteral("raccourci_") + r.page);
        if (depense) {
            p->setIcon(ui::icone(QStringLiteral("remove_circle"), theme::bord(), 18));
            p->setToolTip(QStringLiteral("Nouvelle dépense (Ctrl+D)"));
            connect(p, &QPushButton::clicked, this, [this]() { nouvelleDepense(); });
            puces->addWidget(p);
            continue;
        }
        if (r.page == u"AlertesPage" || r.page == u"ArchiveRecusPage")
            p->setIcon(
                ui::icone(r.page == u"AlertesPage" ? QStringLiteral("notifications") : QStringLiteral("inventory_2"),
                    r.alerte ? theme::bord() : theme::em(), 18));
        // Copies for the lambda: r refers to an element of a temporary list that is gone when the
        // click comes.
        const QString page = r.page, rubrique = r.rubrique;
        const bool toujours = r.toujours;
        connect(p, &QPushButton::clicked, this,
            [this, page, rubrique, toujours]() { ouvrirRaccourci(page, rubrique, toujours); });
        puces->addWidget(p);
    }
    corps()->addLayout(puces);
}

// 4. What the last meeting planned.
void ReunionsPage::carteProchaine(const VueDonnees &bundle)
{
    const std::optional<reunions::CarteProchaine> c = reunions::prochaineReunion(bundle);
    if (!c)
        return;
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("carteProchaine"));
    // A style sheet writes ui::Carte as ui--Carte. Naming the type keeps the background off the
    // labels inside the card.
    carte->setStyleSheet(QStringLiteral("ui--Carte { background: %1; }").arg(theme::couleurFondAttention().name()));
    auto *l = new QVBoxLayout(carte);
    l->setContentsMargins(16, 12, 16, 12);
    l->addWidget(ui::texte(ui::Role::Fort, c->titre, carte));
    l->addWidget(ui::texte(ui::Role::Corps, c->taches, carte));
    corps()->addWidget(carte);
}

namespace {

// A member's alert icon, when his alerts call for one.
QLabel *pastilleMembreReunions(const QList<alertes::AlertesMembre> &parMembre, const QString &id)
{
    // The label is returned without a parent, or null when the alerts call for no icon; rangee
    // accepts both.
    const std::optional<alertes::Pastille> p = alertes::pastille(alertes::duMembre(parMembre, id));
    if (!p)
        return nullptr;
    auto *pastilleW = new QLabel;
    pastilleW->setObjectName(QStringLiteral("pastille"));
    // The glyph alone says nothing: its tooltip gives the alerts it stands for.
    QStringList raisons;
    // Info alerts are left out, as in the count of afficher. Two other messages give two lines.
    for (const Alerte &a : alertes::duMembre(parMembre, id))
        if (a.niveau != Niveau::info)
            raisons << a.message;
    pastilleW->setToolTip(raisons.join(u'\n'));
    pastilleW->setPixmap(ui::imageIcone(
        p->icone == alertes::Pastille::Icone::erreur ? QStringLiteral("error") : QStringLiteral("warning"), p->couleur,
        p->taille));
    return pastilleW;
}

} // namespace

QVBoxLayout *ReunionsPage::colonneMembres(const DonneesOrg &d, const VueDonnees &bundle, const Json &actifs,
    const QList<alertes::AlertesMembre> &parMembre, const reunions::Decimales &dec)
{
    const QString reference = json::texte(org(), "devise_reference");
    auto *gauche = new QVBoxLayout();
    gauche->setSpacing(6);
    gauche->addWidget(titreSection(QStringLiteral("Membres (touche pour ouvrir la fiche)"), contenu()));
    if (actifs.empty())
        gauche->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Ajoute d'abord des membres."), contenu()));
    const Json parts = regles::partsParMembre(d.mouvements(), ConfigParts::de(d.cfg()));
    for (const Json &m : actifs) {
        const QString id = json::valeurTexte(m, "id");
        QLabel *pastilleW = pastilleMembreReunions(parMembre, id);
        auto *r = rangee(QStringLiteral("membre_") + id,
            reunion_ui::badgeRond(json::valeurTexte(m, "numero"), theme::couleurDoux(), theme::em(), nullptr),
            json::valeurTexte(m, "nom_complet"), pastilleW,
            reunions::ligneEpargneMembre(bundle, reference, id, dec, parts), QString(), contenu());
        connect(r, &ui::Carte::touchee, this, [this, id]() { ouvrirMembre(id); });
        gauche->addWidget(r);
    }
    gauche->addStretch(1);
    return gauche;
}

QVBoxLayout *ReunionsPage::colonneHistorique(const VueDonnees &bundle, const reunions::Decimales &dec)
{
    auto *droite = new QVBoxLayout();
    droite->setSpacing(6);
    droite->addWidget(titreSection(QStringLiteral("Historique des réunions"), contenu()));
    const QList<reunions::LigneHistorique> historique = reunions::historique(bundle, dec);
    if (historique.isEmpty())
        droite->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucune réunion enregistrée."), contenu()));
    for (const reunions::LigneHistorique &h : historique) {
        auto *icone = new QLabel;
        icone->setAlignment(Qt::AlignCenter);
        // The fixed 36 by 36 size goes with the 18 px radius below: half the side makes the square
        // a circle.
        icone->setFixedSize(36, 36);
        icone->setPixmap(ui::imageIcone(QStringLiteral("event"), theme::blanc(), 20));
        icone->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(theme::em().name()));
        auto *r = rangee(QStringLiteral("reunion_") + h.id, icone, h.titre, nullptr, h.sousTitre, h.epargne, contenu());
        const QString id = h.id;
        connect(r, &ui::Carte::touchee, this, [this, id]() { ouvrirReunion(id); });
        droite->addWidget(r);
    }
    droite->addStretch(1);
    return droite;
}

// Public, so it checks the right itself instead of relying on the button being there. A click
// handler drops the returned Task; a QCoro coroutine starts at once and runs on without it.
QCoro::Task<> ReunionsPage::nouvelleReunion()
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reunion")))
        co_return;
    auto t = ouvrir(new ReunionPage(org(), reunions::membresActifs(donnees().vue())));
    co_await std::move(t);
}

QCoro::Task<> ReunionsPage::nouvelleDepense()
{
    QPointer<ReunionsPage> garde(this);
    auto saisie = caisse::saisirDepense(this, org(), donnees(), devises());
    const std::optional<Json> ligne = co_await std::move(saisie);
    // Reloaded only when an expense was recorded.
    if (garde && ligne)
        recharger();
}

// reunionId is taken by value so that the coroutine owns it. Nothing here uses the page after the
// wait, so no guard is needed; ouvrir has its own.
QCoro::Task<> ReunionsPage::ouvrirReunion(QString reunionId)
{
    auto t = ouvrir(new ReunionDetail(org(), std::move(reunionId), false));
    co_await std::move(t);
}

QCoro::Task<> ReunionsPage::ouvrirMembre(QString membreId)
{
    // The member page reads the member's id from the organisation row.
    Json cible = org();
    // cible is a copy: the page's own row must not gain this key.
    cible["membre_id"] = u8(membreId);
    auto t = ouvrir(registre::creer(QStringLiteral("FicheMembre"), cible, QStringLiteral("Fiche du membre")));
    co_await std::move(t);
}

// Takes charge of page in both cases: without a navigator it is deleted here, otherwise it is
// pushed and the reload waits until the push ends.
QCoro::Task<> ReunionsPage::ouvrir(ui::Page *page)
{
    QPointer<ReunionsPage> garde(this);
    if (!navigateur()) {
        delete page;
        co_return;
    }
    auto t = navigateur()->pousser(page);
    co_await std::move(t);
    if (garde)
        recharger();
}

// The same wait and reload as ouvrir, but page goes through the protection of the section
// rubrique; toujours is handed on unchanged.
QCoro::Task<> ReunionsPage::ouvrirP(QString rubrique, ui::Page *page, bool toujours)
{
    QPointer<ReunionsPage> garde(this);
    auto t = protection::ouvrirProtege(this, org(), std::move(rubrique), page, toujours);
    co_await std::move(t);
    if (garde)
        recharger();
}

// An empty rubrique means an unprotected page, which goes through ouvrir; any other goes through
// ouvrirP. The three arguments are values because the coroutine can outlive the click that gave
// them.
QCoro::Task<> ReunionsPage::ouvrirRaccourci(QString nom, QString rubrique, bool toujours)
{
    ui::Page *page = registre::creer(nom, org(), nom);
    if (rubrique.isEmpty()) {
        auto t = ouvrir(page);
        co_await std::move(t);
    } else {
        auto t = ouvrirP(std::move(rubrique), page, toujours);
        co_await std::move(t);
    }
}
