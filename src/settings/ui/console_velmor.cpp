/*
 * Builds the team's console: an entry page that checks access, then pages for statistics, testers'
 * notices, the site's applications and messages, and the published version. PageConsole gives the
 * loading pages one cycle: recharger shows a busy bar, awaits chargerDonnees, then rebuilds with
 * either the error or construireListe. Edits to a row go through mettreAJour, and a confirmed
 * write is followed by recharger, so the tables show what was read back. The version page stays
 * outside that cycle and keeps its form in m_f across rebuilds.
 */
#include "settings/ui/console_velmor.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/miseajour.h"
#include "pages/messages.h"
#include "pages/table_rangees.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "settings/avis.h"
#include "settings/parametres.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The table's name is taken by value and copied into the lambda, because the coroutine can still
// be running after the caller's temporary is gone. The second argument is the time allowed, in
// seconds.
QCoro::Task<Json> lireTable(QString table, int secondes)
{
    std::function<QCoro::Task<Json>()> lecture = [table]() { return console::lireTable(table); };
    auto tache = Local::net<Json>(std::move(lecture), secondes);
    const Json r = co_await std::move(tache);
    co_return Local::liste(r);
}

// A 26 pixel icon centred in a fixed 32 pixel square leaves 3 pixels on each side, so the texts
// beside the icons line up whatever the drawing.
QLabel *iconeConsole(const QString &nom, const QColor &c, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(ui::imageIcone(nom, c, 26));
    l->setFixedSize(32, 32);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A bar of buttons over a table, acting on its selected row.
QHBoxLayout *barreConsole(QVBoxLayout *colonne)
{
    // Made without a parent: addLayout hands it over to the column.
    auto *h = new QHBoxLayout();
    h->setSpacing(8);
    colonne->addLayout(h);
    return h;
}

// An empty shortcut sets neither key nor tooltip, which leaves the caller free to give its own
// tooltip.
QPushButton *boutonConsole(QHBoxLayout *barre, QWidget *parent, const QString &nom, const QString &icone,
    const QString &texte, const QString &raccourci)
{
    auto *b = new ui::BoutonTexte(texte, parent);
    b->setObjectName(nom);
    b->setIcon(ui::icone(icone, theme::em(), 18));
    if (!raccourci.isEmpty()) {
        b->setShortcut(QKeySequence(raccourci));
        b->setToolTip(raccourci);
    }
    barre->addWidget(b);
    return b;
}

// The icons of a table's marks, drawn once per kind rather than per line.
class IconesMarques
{
public:
    QIcon operator()(const console::Marque &m)
    {
        // Looking up an unseen name inserts a null icon, which is what the next test detects. The
        // name alone is the key, so a given name must go with one icon and one colour: the first
        // mark met decides for the rest of the table.
        QIcon &i = m_icones[m.nom];
        if (i.isNull())
            i = ui::icone(m.icone, m.aTraiter ? theme::dore() : theme::gris(), 24);
        return i;
    }

private:
    QHash<QString, QIcon> m_icones;
};

// The console's lists take the window's width: a row is a line of a table.
constexpr int kLargeurListes = 1600;

} // namespace

// --- Base ------------------------------------------------------------------------

PageConsole::PageConsole(const QString &titre, QWidget *parent) : reglages::PageReglage(titre, parent)
{
    // The refresh control runs the same cycle as the first load.
    barre()->ajouterActualisation([this]() { recharger(); });
}

// Rebuilds twice: once in the Chargement state, so the busy bar replaces the old list, and once
// with the result. The signal chargee comes last, when the page already shows its final content.
QCoro::Task<> PageConsole::recharger()
{
    QPointer<PageConsole> garde(this);
    m_etat = Chargement;
    reconstruire();
    QString erreur;
    try {
        auto tache = chargerDonnees();
        co_await std::move(tache);
    } catch (...) {
        // Turned into text inside the handler, where current_exception() still refers to the
        // failure. The text is kept in a local until the page is known to exist.
        erreur = horsligne::lisible(std::current_exception());
    }
    if (!garde)
        co_return;
    m_erreur = erreur;
    // An empty text is what marks success, so a failure has to yield some text to be shown as one.
    m_etat = erreur.isEmpty() ? Pret : Echec;
    reconstruire();
    emit chargee();
}

// construireListe is reached only in the Pret state, so the derived pages can draw from their data
// without checking for a load in progress or a failed one.
void PageConsole::construire()
{
    if (m_etat == Chargement) {
        colonne()->addWidget(ui::barreOccupee(contenu()));
        return;
    }
    if (m_etat == Echec) {
        QLabel *l = reglages::note(colonne(), contenu(), m_erreur);
        l->setObjectName(QStringLiteral("erreurConsole"));
        l->setAlignment(Qt::AlignCenter);
        return;
    }
    construireListe();
}

// Gives true only when the write returns at least one row. An answer of [] shows the text of
// rienModifie and gives false; an array holding the changed row gives true. The failure is
// announced here, so callers need only stop.
QCoro::Task<bool> PageConsole::mettreAJour(QString table, QString id, Json valeurs)
{
    QPointer<PageConsole> garde(this);
    QString echec;
    try {
        std::function<QCoro::Task<Json>()> ecriture = [table, id, valeurs]() {
            return console::modifierLigne(table, id, valeurs);
        };
        auto tache = Local::net<Json>(std::move(ecriture), 15);
        const Json r = co_await std::move(tache);
        // A row deleted meanwhile, or one the backend would not let us
        // change, comes back as nothing: that is no success.
        if (!r.is_array() || r.empty())
            echec = console::rienModifie();
    } catch (...) {
        echec = horsligne::lisible(std::current_exception());
    }
    // A page that vanished meanwhile counts as a failure: the caller must not go on to reload it,
    // and there is nowhere to show a message.
    if (!garde)
        co_return false;
    if (!echec.isEmpty()) {
        appli::msg(this, echec);
        co_return false;
    }
    co_return true;
}

// --- Space and tiles ----------------------------------------------------------------

EspaceVelmorPage::EspaceVelmorPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Espace Velmor"), parent)
{
    setObjectName(QStringLiteral("EspaceVelmorPage"));
    demarrer();
    // Asked after the first build, which shows a busy bar while m_admis is still unset.
    verifier();
}

QCoro::Task<> EspaceVelmorPage::verifier()
{
    QPointer<EspaceVelmorPage> garde(this);
    auto tache = admin::estAdminVelmor();
    const bool oui = co_await std::move(tache);
    if (!garde)
        co_return;
    m_admis = oui;
    reconstruire();
}

// m_admis has three states: unset while the answer is awaited, false for a refusal, true for the
// console. The first test asks whether there is an answer at all, the second what it says.
void EspaceVelmorPage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    if (!m_admis) {
        c->addWidget(ui::barreOccupee(p));
        return;
    }
    // The settings entry is the first gate; the backend's answer now is the second.
    if (!*m_admis) {
        reglages::note(c, p, QStringLiteral("Cet espace est réservé à l'équipe Velmor."))
            ->setObjectName(QStringLiteral("refusConsole"));
        return;
    }
    auto *titre = ui::texte(ui::Role::Intertitre, QStringLiteral("Console Velmor"), p);
    titre->setObjectName(QStringLiteral("consoleVelmor"));
    titre->setFont(ui::police(1.3, QFont::Bold));
    c->addWidget(titre);
    // Each tile receives a function that makes its page rather than the page itself, so nothing is
    // built or loaded until the tile is used, and every opening starts from a fresh page.
    const auto tuile = [&](const QString &icone, const QString &t, const QString &s, const QString &nom,
                           std::function<ui::Page *()> page) {
        auto *r = reglages::rangee(
            c, p, iconeConsole(icone, theme::em(), p), t, s,
            [this, page]() {
                // The page is created only when there is a navigator to receive it.
                if (navigateur())
                    navigateur()->empiler(page());
            },
            true);
        r->setObjectName(nom);
    };
    tuile(QStringLiteral("query_stats"), QStringLiteral("Statistiques"), QStringLiteral("Comptes, groupes, activité"),
        QStringLiteral("tuileStats"), []() { return new StatsVelmorPage; });
    tuile(QStringLiteral("rate_review"), QStringLiteral("Avis des testeurs"),
        QStringLiteral("Lire, répondre, marquer « corrigé »"), QStringLiteral("tuileAvis"),
        []() { return new AvisVelmorPage; });
    tuile(QStringLiteral("how_to_reg"), QStringLiteral("Candidatures et messages du site"),
        QStringLiteral("Devenir testeur, formulaire de contact"), QStringLiteral("tuileSite"),
        []() { return new SiteVelmorPage; });
    tuile(QStringLiteral("system_update"), QStringLiteral("Version publiée"),
        QStringLiteral("Ce que l'application propose aux utilisateurs"), QStringLiteral("tuileVersion"),
        []() { return new VersionVelmorPage; });
}

// --- Statistics ------------------------------------------------------------------------

StatsVelmorPage::StatsVelmorPage(QWidget *parent) : PageConsole(QStringLiteral("Statistiques"), parent)
{
    setObjectName(QStringLiteral("StatsVelmorPage"));
    demarrer();
    // Started here and not in the PageConsole constructor: while the base is being built, a
    // virtual call to chargerDonnees would not reach this class.
    recharger();
}

// Nothing is caught here: an exception travels to recharger, which shows it as the page's error,
// and m_stats keeps its previous value.
QCoro::Task<> StatsVelmorPage::chargerDonnees()
{
    std::function<QCoro::Task<Json>()> appel = []() { return console::lireStats(); };
    auto tache = Local::net<Json>(std::move(appel), 25);
    const Json r = co_await std::move(tache);
    m_stats = console::_m(r);
}

void StatsVelmorPage::construireListe()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    // The label takes the spare width and wraps, which pushes the values to the right edge of the
    // page.
    const auto ligne = [&](const console::LigneStat &l) {
        auto *w = new QWidget(p);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(4, 2, 4, 2);
        auto *a = new QLabel(l.libelle, w);
        a->setWordWrap(true);
        h->addWidget(a, 1);
        auto *b = new QLabel(l.valeur, w);
        b->setFont(ui::police(1.0, QFont::Bold));
        // The object name is derived from the displayed label, so rewording a label also changes
        // the name by which its value can be found.
        b->setObjectName(QStringLiteral("valeur_") + l.libelle);
        h->addWidget(b);
        c->addWidget(w);
    };
    for (const console::LigneStat &l : console::lignesStats(m_stats))
        ligne(l);
    reglages::separateur(c, p);
    reglages::entete(c, p, QStringLiteral("Par type de groupe"));
    for (const console::LigneStat &l : console::lignesListe(m_stats, "par_type", "type"))
        ligne(l);
    reglages::entete(c, p, QStringLiteral("Par pays"));
    for (const console::LigneStat &l : console::lignesListe(m_stats, "par_pays", "pays"))
        ligne(l);
}

// --- Testers' notices --------------------------------------------------------------------

AvisVelmorPage::AvisVelmorPage(QWidget *parent) : PageConsole(QStringLiteral("Avis des testeurs"), parent)
{
    setObjectName(QStringLiteral("AvisVelmorPage"));
    contenu()->setMaximumWidth(kLargeurListes);
    demarrer();
    recharger();
}

QCoro::Task<> AvisVelmorPage::chargerDonnees()
{
    auto tache = lireTable(QStringLiteral("avis_testeurs"), 25);
    m_lignes = co_await std::move(tache);
}

void AvisVelmorPage::construireListe()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    if (m_lignes.empty()) {
        reglages::note(c, p, QStringLiteral("Aucun avis pour le moment."))->setAlignment(Qt::AlignCenter);
        return;
    }
    QHBoxLayout *barre = barreConsole(c);
    QPushButton *suivi = boutonConsole(barre, p, QStringLiteral("traiter"), QStringLiteral("rate_review"),
        QStringLiteral("Suivi de l'avis…"), QString());
    suivi->setToolTip(QStringLiteral("Entrée sur la ligne choisie"));
    barre->addStretch(1);
    // One column per detail: a notice's date, version and system are read
    // down a column, not out of one cell.
    ui::TableRangees *t =
        reglages::tableListe(c, p, QStringLiteral("avisTesteurs"), console::entetesAvis(), int(m_lignes.size()));
    IconesMarques icones;
    // Rows are filled in the order of m_lignes, so a row number is also an index into it. The
    // activation, the button and the menu below all rely on this.
    int r = 0;
    for (const Json &l : m_lignes) {
        const console::Marque m = console::marqueAvis(l);
        reglages::cellule(t, r, 0, avis::titre(l), icones(m), m.nom);
        const QStringList colonnes = console::colonnesAvis(l);
        // Column 0 holds the title and its mark, so detail k goes to column k + 1. Five details
        // would need six headers: entetesAvis and colonnesAvis must change together.
        for (int k = 0; k < colonnes.size(); ++k)
            reglages::cellule(t, r, k + 1, colonnes[k], QIcon());
        ++r;
    }
    t->ajuster();
    QPointer<ui::TableRangees> table(t);
    t->activer = [this](int rangee) {
        if (rangee >= 0 && size_t(rangee) < m_lignes.size())
            traiter(m_lignes[size_t(rangee)]);
    };
    // The button reuses the row's activation. With no row selected currentRow() is -1, which the
    // range test in activer turns away.
    connect(suivi, &QPushButton::clicked, this, [table]() {
        if (table && table->activer)
            table->activer(table->currentRow());
    });
    reglages::menuRangees(t, [this](QMenu &menu, int rangee) {
        menu.addAction(QStringLiteral("Suivi de l'avis…"), this, [this, rangee]() {
            // Checked at the click, since the list may have been reloaded after the menu opened.
            // The cast turns a negative row into a huge number, so this one comparison refuses -1
            // as well.
            if (size_t(rangee) < m_lignes.size())
                traiter(m_lignes[size_t(rangee)]);
        });
    });
}

// The notice is taken by value: a reload can replace m_lignes while the dialog is open, and a
// reference into it would dangle.
QCoro::Task<> AvisVelmorPage::traiter(Json ligne)
{
    QPointer<AvisVelmorPage> garde(this);
    auto *d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueSuivi"));
    d->setWindowTitle(QStringLiteral("Suivi de l'avis"));
    auto *v = new QVBoxLayout(d);
    v->addWidget(ui::texte(ui::Role::Intertitre, QStringLiteral("Suivi de l'avis"), d));
    auto *champ = new QPlainTextEdit(json::valeurTexte(ligne, "reponse"), d);
    champ->setObjectName(QStringLiteral("reponse"));
    champ->setPlaceholderText(QStringLiteral("Réponse au testeur (facultatif)"));
    champ->setAccessibleName(QStringLiteral("Réponse au testeur (facultatif)"));
    champ->setTabChangesFocus(true);
    // Heights follow the font: with 18 pixel lines the field goes from 2 * 18 + 16 = 52 to 6 * 18
    // + 16 = 124 pixels.
    const int h = champ->fontMetrics().lineSpacing();
    champ->setMinimumHeight(2 * h + 16);
    champ->setMaximumHeight(6 * h + 16);
    v->addWidget(champ);
    ui::bornerChamp(champ, avis::longueurMax);
    auto *boutons = new QHBoxLayout();
    boutons->addStretch(1);
    // Both live in the coroutine's frame and are filled by reference from the click handlers. The
    // frame stays alive, suspended, while the dialog is open. An empty code means that no status
    // was chosen.
    QString code;
    QString reponse;
    for (const auto &[c, libelle] : avis::libellesStatutAvis()) {
        // A follow-up moves the notice on, so the status it starts with is not offered.
        if (c == QLatin1String("nouveau"))
            continue;
        auto *b = new ui::BoutonTexte(libelle, d);
        b->setObjectName(QStringLiteral("suivi_") + c);
        // The handler runs long after this iteration and keeps its own copy.
        const QString cc = c;
        // The answer read at the click, while the dialog is open.
        QObject::connect(b, &QPushButton::clicked, d, [d, cc, &code, &reponse, champ]() {
            code = cc;
            reponse = champ->toPlainText();
            d->accept();
        });
        boutons->addWidget(b);
    }
    v->addLayout(boutons);
    d->resize(520, 300);
    champ->setFocus();
    auto attente = ui::attendre(d);
    const int issue = co_await std::move(attente);
    // The dialog is a child of the page, so if the page is gone d is gone too and must not be
    // touched.
    if (!garde)
        co_return;
    // Hidden at once, but deleted only when control is back in the event loop, as this code may be
    // running from one of the dialog's own signals.
    d->hide();
    d->deleteLater();
    if (issue != QDialog::Accepted || code.isEmpty())
        co_return;
    auto maj =
        mettreAJour(QStringLiteral("avis_testeurs"), json::valeurTexte(ligne, "id"), console::suiviAvis(code, reponse));
    // A failed write has already been announced by mettreAJour, and the list is left as it was.
    if (co_await std::move(maj) && garde) {
        auto r = recharger();
        co_await std::move(r);
    }
}

// --- Public site ---------------------------------------------------------------------------

SiteVelmorPage::SiteVelmorPage(QWidget *parent) : PageConsole(QStringLiteral("Site public"), parent)
{
    setObjectName(QStringLiteral("SiteVelmorPage"));
    contenu()->setMaximumWidth(kLargeurListes);
    demarrer();
    recharger();
}

// The tables are read one after the other and stored only when both have arrived. If the second
// read fails, neither member changes, so new applications never sit beside old messages.
QCoro::Task<> SiteVelmorPage::chargerDonnees()
{
    auto a = lireTable(QStringLiteral("candidatures_testeurs"), 25);
    Json candidatures = co_await std::move(a);
    auto b = lireTable(QStringLiteral("messages_site"), 25);
    Json messages = co_await std::move(b);
    m_candidatures = std::move(candidatures);
    m_messages = std::move(messages);
}

void SiteVelmorPage::construireListe()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    auto *onglets = new QTabBar(p);
    onglets->setObjectName(QStringLiteral("onglets"));
    onglets->addTab(QStringLiteral("Candidatures"));
    onglets->addTab(QStringLiteral("Messages"));
    // Set before the signal is connected: restoring the second tab would otherwise fire
    // currentChanged and start a rebuild from inside this one.
    onglets->setCurrentIndex(m_onglet);
    connect(onglets, &QTabBar::currentChanged, this, [this](int i) {
        // The choice is kept on the page because the rebuild replaces the tab bar. Both lists are
        // already in memory, so changing tab reads nothing again.
        m_onglet = i;
        reconstruire();
    });
    c->addWidget(onglets);
    const Json &lignes = m_onglet == 0 ? m_candidatures : m_messages;
    if (lignes.empty()) {
        reglages::note(c, p, m_onglet == 0 ? QStringLiteral("Aucune candidature.") : QStringLiteral("Aucun message."));
        return;
    }
    QHBoxLayout *barre = barreConsole(c);
    ui::TableRangees *t = m_onglet == 0 ? listeCandidatures(c, p, barre, lignes) : listeMessages(c, p, barre, lignes);
    t->ajuster();
}

// The applications, their status changed from the row's menu.
ui::TableRangees *SiteVelmorPage::listeCandidatures(QVBoxLayout *c, QWidget *p, QHBoxLayout *barre, const Json &lignes)
{
    QPushButton *statuts = boutonConsole(barre, p, QStringLiteral("changerStatut"), QStringLiteral("more_vert"),
        QStringLiteral("Changer le statut"), QString());
    statuts->setToolTip(QStringLiteral("Entrée sur la ligne choisie"));
    QPushButton *copie = boutonConsole(barre, p, QStringLiteral("copier"), QStringLiteral("content_copy"),
        QStringLiteral("Copier le contact"), QStringLiteral("Ctrl+Shift+C"));
    barre->addStretch(1);
    ui::TableRangees *t = reglages::tableListe(c, p, QStringLiteral("candidatures"),
        {QStringLiteral("Candidature"), QStringLiteral("Détails")}, int(lignes.size()));
    int r = 0;
    for (const Json &l : lignes) {
        reglages::cellule(t, r, 0, console::titreCandidature(l), QIcon());
        reglages::cellule(t, r, 1, console::sousTitreCandidature(l), QIcon());
        ++r;
    }
    // Shared by the context menu and the row's activation, so both offer the same actions. The row
    // is looked up when the menu is filled; one outside the list adds nothing.
    const auto remplir = [this](QMenu &menu, int rangee) {
        if (size_t(rangee) >= m_candidatures.size())
            return;
        // The actions hold a copy of the application, so they act on the one the menu was opened
        // for even if the list is reloaded before the click.
        const Json l = m_candidatures[size_t(rangee)];
        for (const auto &[code, libelle] : console::statutsCandidature()) {
            const QString cc = code;
            menu.addAction(libelle, this, [this, l, cc]() { statut(QStringLiteral("candidatures_testeurs"), l, cc); });
        }
        menu.addSeparator();
        menu.addAction(
            QStringLiteral("Copier le contact"), this, [this, l]() { copier(console::contactCandidature(l), false); });
    };
    reglages::menuRangees(t, remplir);
    QPointer<ui::TableRangees> table(t);
    t->activer = [table, remplir](int rangee) {
        if (table)
            reglages::menuRangee(table, rangee, remplir);
    };
    // Opens the menu for the current row through activer. Without a selection it passes -1, for
    // which remplir adds no action.
    connect(statuts, &QPushButton::clicked, this, [table]() {
        if (table && table->activer)
            table->activer(table->currentRow());
    });
    // Reads the row at the click, so the range is tested against the list as it is then, not as it
    // was when the table was drawn.
    connect(copie, &QPushButton::clicked, this, [this, table]() {
        if (table && table->currentRow() >= 0 && size_t(table->currentRow()) < m_candidatures.size())
            copier(console::contactCandidature(m_candidatures[size_t(table->currentRow())]), true);
    });
    return t;
}

// The site's messages, each marked dealt with once.
ui::TableRangees *SiteVelmorPage::listeMessages(QVBoxLayout *c, QWidget *p, QHBoxLayout *barre, const Json &lignes)
{
    QPushButton *copie = boutonConsole(barre, p, QStringLiteral("copier"), QStringLiteral("content_copy"),
        QStringLiteral("Copier le contact"), QStringLiteral("Ctrl+Shift+C"));
    QPushButton *fait = boutonConsole(barre, p, QStringLiteral("traiter"), QStringLiteral("check"),
        QStringLiteral("Marquer traité"), QStringLiteral("Ctrl+T"));
    barre->addStretch(1);
    ui::TableRangees *t = reglages::tableListe(
        c, p, QStringLiteral("messages"), {QStringLiteral("Message"), QStringLiteral("Détails")}, int(lignes.size()));
    IconesMarques icones;
    int r = 0;
    for (const Json &l : lignes) {
        const console::Marque m = console::marqueMessage(l);
        reglages::cellule(t, r, 0, console::titreMessage(l), icones(m), m.nom);
        reglages::cellule(t, r, 1, console::sousTitreMessage(l), QIcon());
        ++r;
    }
    // Works as for the applications: one filling for both ways of opening the menu, with the
    // message copied into its actions.
    const auto remplir = [this](QMenu &menu, int rangee) {
        if (size_t(rangee) >= m_messages.size())
            return;
        const Json l = m_messages[size_t(rangee)];
        menu.addAction(
            QStringLiteral("Copier le contact"), this, [this, l]() { copier(json::valeurTexte(l, "contact"), true); });
        // A message already dealt with offers no second marking.
        if (!console::messageTraite(l))
            menu.addAction(QStringLiteral("Marquer traité"), this,
                [this, l]() { statut(QStringLiteral("messages_site"), l, QStringLiteral("traite")); });
    };
    reglages::menuRangees(t, remplir);
    QPointer<ui::TableRangees> table(t);
    t->activer = [table, remplir](int rangee) {
        if (table)
            reglages::menuRangee(table, rangee, remplir);
    };
    // Reads the selection afresh at each use. Gives nothing when the table is gone, when no row is
    // current (-1) or when the row lies past the end of the list, and otherwise a copy of the
    // message.
    const auto choisie = [this, table]() -> std::optional<Json> {
        if (!table || table->currentRow() < 0 || size_t(table->currentRow()) >= m_messages.size())
            return std::nullopt;
        return m_messages[size_t(table->currentRow())];
    };
    connect(copie, &QPushButton::clicked, this, [this, choisie]() {
        if (const auto l = choisie())
            copier(json::valeurTexte(*l, "contact"), true);
    });
    connect(fait, &QPushButton::clicked, this, [this, choisie]() {
        // The state is tested again here, so a message already dealt with is not written a second
        // time even if the button was left enabled.
        if (const auto l = choisie(); l && !console::messageTraite(*l))
            statut(QStringLiteral("messages_site"), *l, QStringLiteral("traite"));
    });
    // The button follows the selection: disabled without one, and disabled on a message already
    // dealt with.
    const auto suivre = [fait, choisie]() {
        const auto l = choisie();
        fait->setEnabled(l && !console::messageTraite(*l));
    };
    // The button is the connection's context, so the link ends with it and the captured pointer is
    // not used afterwards.
    connect(t, &QTableWidget::currentCellChanged, fait, suivre);
    // Run once by hand, as the connection only reports later changes of the current cell.
    suivre();
    return t;
}

// Writes the one field statut of the row with this id: the code traite is sent as {"statut":
// "traite"}. The arguments are taken by value because they are needed across the wait, when the
// caller's own copies may be gone.
QCoro::Task<> SiteVelmorPage::statut(QString table, Json ligne, QString code)
{
    QPointer<SiteVelmorPage> garde(this);
    auto maj = mettreAJour(table, json::valeurTexte(ligne, "id"), Json{{"statut", u8(code)}});
    if (co_await std::move(maj) && garde) {
        auto r = recharger();
        co_await std::move(r);
    }
}

// Nothing is awaited, so the copy is done before the call returns. The flag lets a caller copy
// without a message.
QCoro::Task<> SiteVelmorPage::copier(QString contact, bool annoncer)
{
    ui::bureau().copier(contact);
    if (annoncer)
        appli::msg(this, QStringLiteral("Contact copié."));
    co_return;
}

// --- Published version ----------------------------------------------------------------------

VersionVelmorPage::VersionVelmorPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Version publiée"), parent)
{
    setObjectName(QStringLiteral("VersionVelmorPage"));
    demarrer();
    lire();
}

QCoro::Task<> VersionVelmorPage::lire()
{
    QPointer<VersionVelmorPage> garde(this);
    // Filled apart from m_f, so the page is written to only after the check that it still exists.
    console::FormVersion f;
    try {
        std::function<QCoro::Task<Json>()> lecture = []() { return console::lireVersion(); };
        auto tache = Local::net<Json>(std::move(lecture), 15);
        const Json r = co_await std::move(tache);
        f = console::formVersion(r, parametres::pageTelechargement());
    } catch (...) {
        // Unread: the form opens empty and publishing asks for a version.
    }
    if (!garde)
        co_return;
    // m_lue is set even after a failed read: it says that the reading is over, and without it the
    // busy bar would stay and the form would never open.
    m_f = f;
    m_lue = true;
    reconstruire();
}

void VersionVelmorPage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    if (!m_lue) {
        c->addWidget(ui::barreOccupee(p));
        return;
    }
    reglages::note(c, p,
        QStringLiteral("Cette application : v") + QString::fromLatin1(MiseAJour::version)
            + QStringLiteral(". Les téléphones qui ont une version plus ancienne verront le message de mise à jour."));
    // Each field writes its text back through a reference, so the string passed in must be a
    // member of m_f and not a local: the handler outlives this method. Because m_f follows every
    // change, a rebuild draws the fields again with what was typed.
    const auto champ = [&](const QString &libelle, const QString &nom, QString &valeur) {
        QLineEdit *e = ui::ajouterChampEtiquete(c, libelle, p);
        e->setObjectName(nom);
        ui::bornerChamp(e, bornes_textes::kBorneNom);
        e->setText(valeur);
        connect(e, &QLineEdit::textChanged, this, [&valeur](const QString &t) { valeur = t; });
        connect(e, &QLineEdit::returnPressed, this, [this]() { publier(); });
        return e;
    };
    champ(QStringLiteral("Version (ex. 0.20.0)"), QStringLiteral("version"), m_f.version);
    // This is a hint for on-screen keyboards and not a check: a physical keyboard can still enter
    // letters, and the form is judged only when it is published.
    champ(QStringLiteral("Numéro de construction (ex. 22)"), QStringLiteral("build"), m_f.build)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    champ(QStringLiteral("Lien de téléchargement"), QStringLiteral("lien"), m_f.lien);
    reglages::entete(c, p, QStringLiteral("Message aux utilisateurs"));
    auto *message = new QPlainTextEdit(m_f.message, p);
    message->setObjectName(QStringLiteral("message"));
    message->setAccessibleName(QStringLiteral("Message aux utilisateurs"));
    message->setTabChangesFocus(true);
    // With 18 pixel lines the field goes from 2 * 18 + 16 = 52 to 4 * 18 + 16 = 88 pixels.
    const int h = message->fontMetrics().lineSpacing();
    message->setMinimumHeight(2 * h + 16);
    message->setMaximumHeight(4 * h + 16);
    // Keeps m_f in step with the editor, as the fields above do, since publier reads the form and
    // not the widgets.
    connect(message, &QPlainTextEdit::textChanged, this, [this, message]() { m_f.message = message->toPlainText(); });
    c->addWidget(message);
    ui::bornerChamp(message, "message");
    reglages::rangeeInterrupteur(c, p, QStringLiteral("Mise à jour obligatoire"),
        QStringLiteral("À utiliser seulement pour une correction de sécurité."), m_f.obligatoire,
        [this](bool oui) { m_f.obligatoire = oui; });
    c->addSpacing(8);
    auto *bouton = new ui::BoutonPlein(QStringLiteral("Publier"), p);
    bouton->setObjectName(QStringLiteral("publier"));
    connect(bouton, &QPushButton::clicked, this, [this]() { publier(); });
    c->addWidget(bouton, 0, Qt::AlignLeft);
}

// Reached from the button and from Enter in any of the three fields. A form that refusPublication
// turns down gets its reason in a message and nothing is sent.
QCoro::Task<> VersionVelmorPage::publier()
{
    if (const auto refus = console::refusPublication(m_f)) {
        appli::msg(this, *refus);
        co_return;
    }
    QPointer<VersionVelmorPage> garde(this);
    // The row is fixed before the wait, with the present time passed in: typing during the write
    // changes m_f but not what is being published.
    const Json ligne = console::ligneVersion(m_f, Horloge::maintenant());
    QString texte;
    try {
        std::function<QCoro::Task<Json>()> ecriture = [ligne]() { return console::modifierVersion(ligne); };
        auto tache = Local::net<Json>(std::move(ecriture), 15);
        const Json r = co_await std::move(tache);
        // As in mettreAJour, an answer without rows means that nothing was changed and is not
        // announced as a publication.
        texte = r.is_array() && !r.empty()
            ? QStringLiteral("Version publiée : les applications plus anciennes proposeront la mise à jour.")
            : console::rienModifie();
    } catch (...) {
        texte = horsligne::lisible(std::current_exception());
    }
    if (garde)
        appli::msg(this, texte);
}
