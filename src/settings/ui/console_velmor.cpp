#include "settings/ui/console_velmor.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/miseajour.h"
#include "pages/messages.h"
#include "platform/db.h"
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

QCoro::Task<Json> lireTable(QString table, int secondes)
{
    std::function<QCoro::Task<Json>()> lecture = [table]() {
        return appli::db().table(table).select().order(QStringLiteral("cree_le"), false).limit(300).executer();
    };
    auto tache = Local::net<Json>(std::move(lecture), secondes);
    const Json r = co_await std::move(tache);
    co_return Local::liste(r);
}

QLabel *iconeConsole(const QString &nom, const QColor &c, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(ui::imageIcone(nom, c, 26));
    l->setFixedSize(32, 32);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A row that offers a menu on a right click or the menu key.
class RangeeMenu : public reglages::Rangee
{
public:
    RangeeMenu(QWidget *avant, const QString &titre, const QString &sousTitre, QWidget *parent, std::function<void(QMenu &)> remplir)
        : reglages::Rangee(avant, titre, sousTitre, false, parent), m_remplir(std::move(remplir))
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        QMenu menu(this);
        m_remplir(menu);
        menu.exec(e->globalPos());
    }

private:
    std::function<void(QMenu &)> m_remplir;
};

// The rows of a list in one box of the page: a rebuild then takes one
// widget out of the window instead of each of hundreds of rows, which made
// it slow in proportion to their square.
QVBoxLayout *boiteListe(QVBoxLayout *colonne, QWidget *contenu, QWidget *&boite)
{
    boite = new QWidget(contenu);
    auto *v = new QVBoxLayout(boite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(colonne->spacing());
    colonne->addWidget(boite);
    return v;
}

} // namespace

// --- Base ------------------------------------------------------------------------

PageConsole::PageConsole(const QString &titre, QWidget *parent) : reglages::PageReglage(titre, parent)
{
    barre()->ajouterActualisation([this]() { recharger(); });
}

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
        erreur = horsligne::lisible(std::current_exception());
    }
    if (!garde)
        co_return;
    m_erreur = erreur;
    m_etat = erreur.isEmpty() ? Pret : Echec;
    reconstruire();
    emit chargee();
}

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

QCoro::Task<bool> PageConsole::mettreAJour(QString table, QString id, Json valeurs)
{
    QPointer<PageConsole> garde(this);
    QString echec;
    try {
        std::function<QCoro::Task<Json>()> ecriture = [table, id, valeurs]() {
            return appli::db().table(table).update(valeurs).eq(QStringLiteral("id"), u8(id)).select(QStringLiteral("id")).executer();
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
        reglages::note(c, p, QStringLiteral("Cet espace est réservé à l'équipe Velmor."))->setObjectName(QStringLiteral("refusConsole"));
        return;
    }
    auto *titre = ui::texte(ui::Role::Intertitre, QStringLiteral("Console Velmor"), p);
    titre->setObjectName(QStringLiteral("consoleVelmor"));
    titre->setFont(ui::police(1.3, QFont::Bold));
    c->addWidget(titre);
    const auto tuile = [&](const QString &icone, const QString &t, const QString &s, const QString &nom,
                           std::function<ui::Page *()> page) {
        auto *r = reglages::rangee(c, p, iconeConsole(icone, theme::em(), p), t, s,
                                   [this, page]() {
                                       if (navigateur())
                                           navigateur()->empiler(page());
                                   },
                                   true);
        r->setObjectName(nom);
    };
    tuile(QStringLiteral("query_stats"), QStringLiteral("Statistiques"), QStringLiteral("Comptes, groupes, activité"),
          QStringLiteral("tuileStats"), []() { return new StatsVelmorPage; });
    tuile(QStringLiteral("rate_review"), QStringLiteral("Avis des testeurs"), QStringLiteral("Lire, répondre, marquer « corrigé »"),
          QStringLiteral("tuileAvis"), []() { return new AvisVelmorPage; });
    tuile(QStringLiteral("how_to_reg"), QStringLiteral("Candidatures et messages du site"),
          QStringLiteral("Devenir testeur, formulaire de contact"), QStringLiteral("tuileSite"), []() { return new SiteVelmorPage; });
    tuile(QStringLiteral("system_update"), QStringLiteral("Version publiée"),
          QStringLiteral("Ce que l'application propose aux utilisateurs"), QStringLiteral("tuileVersion"),
          []() { return new VersionVelmorPage; });
}

// --- Statistics ------------------------------------------------------------------------

StatsVelmorPage::StatsVelmorPage(QWidget *parent) : PageConsole(QStringLiteral("Statistiques"), parent)
{
    setObjectName(QStringLiteral("StatsVelmorPage"));
    demarrer();
    recharger();
}

QCoro::Task<> StatsVelmorPage::chargerDonnees()
{
    std::function<QCoro::Task<Json>()> appel = []() { return appli::db().rpc(QStringLiteral("stats_velmor")); };
    auto tache = Local::net<Json>(std::move(appel), 25);
    const Json r = co_await std::move(tache);
    m_stats = console::_m(r);
}

void StatsVelmorPage::construireListe()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    const auto ligne = [&](const console::LigneStat &l) {
        auto *w = new QWidget(p);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(4, 2, 4, 2);
        auto *a = new QLabel(l.libelle, w);
        a->setWordWrap(true);
        h->addWidget(a, 1);
        auto *b = new QLabel(l.valeur, w);
        b->setFont(ui::police(1.0, QFont::Bold));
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
    QWidget *boite = nullptr;
    QVBoxLayout *liste = boiteListe(c, p, boite);
    int i = 0;
    for (const Json &l : m_lignes) {
        if (i > 0)
            reglages::separateur(liste, boite);
        const bool nouveau = json::valeurTexte(l, "statut") == QLatin1String("nouveau");
        QLabel *icone = iconeConsole(nouveau ? QStringLiteral("mail") : QStringLiteral("drafts"), nouveau ? theme::dore() : theme::gris(), boite);
        icone->setObjectName(nouveau ? QStringLiteral("enveloppeFermee") : QStringLiteral("enveloppeOuverte"));
        auto *r = reglages::rangee(liste, boite, icone, avis::titre(l), console::sousTitreAvis(l), [this, l]() { traiter(l); });
        r->setObjectName(QStringLiteral("avis_") + QString::number(i++));
    }
}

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
    const int h = champ->fontMetrics().lineSpacing();
    champ->setMinimumHeight(2 * h + 16);
    champ->setMaximumHeight(6 * h + 16);
    v->addWidget(champ);
    auto *boutons = new QHBoxLayout();
    boutons->addStretch(1);
    QString code;
    for (const auto &[c, libelle] : avis::libellesStatutAvis()) {
        if (c == QLatin1String("nouveau"))
            continue;
        auto *b = new ui::BoutonTexte(libelle, d);
        b->setObjectName(QStringLiteral("suivi_") + c);
        const QString cc = c;
        QObject::connect(b, &QPushButton::clicked, d, [d, cc, &code]() {
            code = cc;
            d->accept();
        });
        boutons->addWidget(b);
    }
    v->addLayout(boutons);
    d->resize(520, 300);
    champ->setFocus();
    auto attente = ui::attendre(d);
    const int issue = co_await std::move(attente);
    if (!garde)
        co_return;
    const QString reponse = champ->toPlainText();
    d->hide();
    d->deleteLater();
    if (issue != QDialog::Accepted || code.isEmpty())
        co_return;
    auto maj = mettreAJour(QStringLiteral("avis_testeurs"), json::valeurTexte(ligne, "id"), console::suiviAvis(code, reponse));
    if (co_await std::move(maj) && garde) {
        auto r = recharger();
        co_await std::move(r);
    }
}

// --- Public site ---------------------------------------------------------------------------

SiteVelmorPage::SiteVelmorPage(QWidget *parent) : PageConsole(QStringLiteral("Site public"), parent)
{
    setObjectName(QStringLiteral("SiteVelmorPage"));
    demarrer();
    recharger();
}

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
    onglets->setCurrentIndex(m_onglet);
    connect(onglets, &QTabBar::currentChanged, this, [this](int i) {
        m_onglet = i;
        reconstruire();
    });
    c->addWidget(onglets);
    if (m_onglet == 0) {
        if (m_candidatures.empty())
            reglages::note(c, p, QStringLiteral("Aucune candidature."));
        QWidget *boite = nullptr;
        QVBoxLayout *liste = boiteListe(c, p, boite);
        int i = 0;
        for (const Json &l : m_candidatures) {
            if (i > 0)
                reglages::separateur(liste, boite);
            auto *ligne = new QWidget(boite);
            auto *h = new QHBoxLayout(ligne);
            h->setContentsMargins(0, 0, 0, 0);
            const auto remplir = [this, l](QMenu &menu) {
                for (const auto &[code, libelle] : console::statutsCandidature()) {
                    const QString cc = code;
                    menu.addAction(libelle, this, [this, l, cc]() { statut(QStringLiteral("candidatures_testeurs"), l, cc); });
                }
                menu.addSeparator();
                menu.addAction(QStringLiteral("Copier le contact"), this,
                               [this, l]() { copier(console::contactCandidature(l), false); });
            };
            auto *r = new RangeeMenu(nullptr, console::titreCandidature(l), console::sousTitreCandidature(l), ligne, remplir);
            r->setObjectName(QStringLiteral("candidature_") + QString::number(i));
            h->addWidget(r, 1);
            auto *menuBouton = new QToolButton(ligne);
            menuBouton->setObjectName(QStringLiteral("menuCandidature_") + QString::number(i++));
            menuBouton->setIcon(ui::icone(QStringLiteral("more_vert"), theme::em(), 20));
            menuBouton->setToolTip(QStringLiteral("Changer le statut"));
            menuBouton->setAutoRaise(true);
            menuBouton->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(menuBouton);
            remplir(*menu);
            menuBouton->setMenu(menu);
            h->addWidget(menuBouton, 0, Qt::AlignTop);
            liste->addWidget(ligne);
        }
        return;
    }
    if (m_messages.empty())
        reglages::note(c, p, QStringLiteral("Aucun message."));
    QWidget *boite = nullptr;
    QVBoxLayout *liste = boiteListe(c, p, boite);
    int i = 0;
    for (const Json &l : m_messages) {
        if (i > 0)
            reglages::separateur(liste, boite);
        const bool traite = console::messageTraite(l);
        auto *ligne = new QWidget(boite);
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel *icone = iconeConsole(traite ? QStringLiteral("done_all") : QStringLiteral("mail"), traite ? theme::gris() : theme::dore(), ligne);
        icone->setObjectName(traite ? QStringLiteral("doubleCoche") : QStringLiteral("enveloppeFermee"));
        auto *r = new reglages::Rangee(icone, console::titreMessage(l), console::sousTitreMessage(l), false, ligne);
        r->definirActive(false);
        r->setObjectName(QStringLiteral("message_") + QString::number(i));
        h->addWidget(r, 1);
        auto *copie = new QToolButton(ligne);
        copie->setObjectName(QStringLiteral("copier_") + QString::number(i));
        copie->setIcon(ui::icone(QStringLiteral("content_copy"), theme::em(), 18));
        copie->setToolTip(QStringLiteral("Copier le contact"));
        copie->setAutoRaise(true);
        connect(copie, &QToolButton::clicked, this, [this, l]() { copier(json::valeurTexte(l, "contact"), true); });
        h->addWidget(copie, 0, Qt::AlignTop);
        if (!traite) {
            auto *fait = new QToolButton(ligne);
            fait->setObjectName(QStringLiteral("traiter_") + QString::number(i));
            fait->setIcon(ui::icone(QStringLiteral("check"), theme::em(), 18));
            fait->setToolTip(QStringLiteral("Marquer traité"));
            fait->setAutoRaise(true);
            connect(fait, &QToolButton::clicked, this, [this, l]() { statut(QStringLiteral("messages_site"), l, QStringLiteral("traite")); });
            h->addWidget(fait, 0, Qt::AlignTop);
        }
        ++i;
        liste->addWidget(ligne);
    }
}

QCoro::Task<> SiteVelmorPage::statut(QString table, Json ligne, QString code)
{
    QPointer<SiteVelmorPage> garde(this);
    auto maj = mettreAJour(table, json::valeurTexte(ligne, "id"), Json{{"statut", u8(code)}});
    if (co_await std::move(maj) && garde) {
        auto r = recharger();
        co_await std::move(r);
    }
}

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
    console::FormVersion f;
    try {
        std::function<QCoro::Task<Json>()> lecture = []() {
            return appli::db().table(QStringLiteral("version_app")).select().eq(QStringLiteral("id"), 1).maybeSingle();
        };
        auto tache = Local::net<Json>(std::move(lecture), 15);
        const Json r = co_await std::move(tache);
        f = console::formVersion(r, parametres::pageTelechargement());
    } catch (...) {
        // Unread: the form opens empty and publishing asks for a version.
    }
    if (!garde)
        co_return;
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
    const auto champ = [&](const QString &libelle, const QString &nom, QString &valeur) {
        QLineEdit *e = ui::ajouterChampEtiquete(c, libelle, p);
        e->setObjectName(nom);
        e->setText(valeur);
        connect(e, &QLineEdit::textChanged, this, [&valeur](const QString &t) { valeur = t; });
        connect(e, &QLineEdit::returnPressed, this, [this]() { publier(); });
        return e;
    };
    champ(QStringLiteral("Version (ex. 0.20.0)"), QStringLiteral("version"), m_f.version);
    champ(QStringLiteral("Numéro de construction (ex. 22)"), QStringLiteral("build"), m_f.build)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    champ(QStringLiteral("Lien de téléchargement"), QStringLiteral("lien"), m_f.lien);
    reglages::entete(c, p, QStringLiteral("Message aux utilisateurs"));
    auto *message = new QPlainTextEdit(m_f.message, p);
    message->setObjectName(QStringLiteral("message"));
    message->setAccessibleName(QStringLiteral("Message aux utilisateurs"));
    message->setTabChangesFocus(true);
    const int h = message->fontMetrics().lineSpacing();
    message->setMinimumHeight(2 * h + 16);
    message->setMaximumHeight(4 * h + 16);
    connect(message, &QPlainTextEdit::textChanged, this, [this, message]() { m_f.message = message->toPlainText(); });
    c->addWidget(message);
    reglages::rangeeInterrupteur(c, p, QStringLiteral("Mise à jour obligatoire"),
                                 QStringLiteral("À utiliser seulement pour une correction de sécurité."), m_f.obligatoire,
                                 [this](bool oui) { m_f.obligatoire = oui; });
    c->addSpacing(8);
    auto *bouton = new ui::BoutonPlein(QStringLiteral("Publier"), p);
    bouton->setObjectName(QStringLiteral("publier"));
    connect(bouton, &QPushButton::clicked, this, [this]() { publier(); });
    c->addWidget(bouton, 0, Qt::AlignLeft);
}

QCoro::Task<> VersionVelmorPage::publier()
{
    if (const auto refus = console::refusPublication(m_f)) {
        appli::msg(this, *refus);
        co_return;
    }
    QPointer<VersionVelmorPage> garde(this);
    const Json ligne = console::ligneVersion(m_f, Horloge::maintenant());
    QString texte;
    try {
        std::function<QCoro::Task<Json>()> ecriture = [ligne]() {
            return appli::db().table(QStringLiteral("version_app")).update(ligne).eq(QStringLiteral("id"), 1).select(QStringLiteral("id")).executer();
        };
        auto tache = Local::net<Json>(std::move(ecriture), 15);
        const Json r = co_await std::move(tache);
        texte = r.is_array() && !r.empty()
                    ? QStringLiteral("Version publiée : les applications plus anciennes proposeront la mise à jour.")
                    : console::rienModifie();
    } catch (...) {
        texte = horsligne::lisible(std::current_exception());
    }
    if (garde)
        appli::msg(this, texte);
}
