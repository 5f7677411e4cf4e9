#include "organisations/ui/organisations.h"

#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "base/theme.h"
#include "core/ui/messages.h"
#include "organisations/ui/orgpage.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace organisations {

namespace {

QPixmap dessinerAvatar(const Json &org, int rayon)
{
    const int d = 2 * rayon;
    QPixmap p = ui::toile(d, d);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath cercle;
    cercle.addEllipse(QRectF(0, 0, d, d));
    QImage logo;
    const QString texte = json::texte(org, "logo");
    if (!texte.isEmpty()) {
        const auto decode = QByteArray::fromBase64Encoding(texte.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decode)
            logo.loadFromData(*decode);
    }
    if (!logo.isNull()) {
        g.fillPath(cercle, theme::beige());
        g.setClipPath(cercle);
        const QImage ajuste = logo.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        g.drawImage(QPointF((d - ajuste.width()) / 2.0, (d - ajuste.height()) / 2.0), ajuste);
        return p;
    }
    g.fillPath(cercle, theme::em());
    // A groups mark: three heads and shoulders in the light text colour.
    g.setPen(Qt::NoPen);
    g.setBrush(theme::blanc());
    const qreal r = rayon;
    const auto personne = [&](qreal cx, qreal cy, qreal echelle) {
        g.drawEllipse(QPointF(cx, cy - r * 0.22 * echelle), r * 0.16 * echelle, r * 0.16 * echelle);
        g.drawChord(QRectF(cx - r * 0.3 * echelle, cy, r * 0.6 * echelle, r * 0.5 * echelle), 0, 180 * 16);
    };
    personne(r * 0.62, r * 1.02, 0.8);
    personne(r * 1.38, r * 1.02, 0.8);
    personne(r, r * 0.98, 1.0);
    return p;
}

} // namespace

QLabel *avatarOrg(const Json &org, int rayon, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(2 * rayon, 2 * rayon);
    l->setPixmap(dessinerAvatar(org, rayon));
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QCoro::Task<bool> confirmerSuppression(QWidget *contexte, Json org, QString titre, QString texte, QString action)
{
    QPointer<QWidget> garde(contexte);
    auto *d = new ui::DialogueSaisie(contexte, titre, texte, action);
    d->definirDanger(true);
    QLineEdit *champNom = d->ajouterChamp(QStringLiteral("Nom de l'organisation"));
    QLineEdit *champMotDePasse = d->ajouterChamp(QStringLiteral("Mot de passe du compte"), true);
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return false;
    const QString nom = champNom->text().trimmed();
    const QString motDePasse = champMotDePasse->text();
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return false;
    if (nom.compare(json::texte(org, "nom").trimmed(), Qt::CaseInsensitive) != 0) {
        main::msg(contexte, QStringLiteral("Le nom ne correspond pas. Rien n'a été fait."));
        co_return false;
    }
    try {
        co_await protection::reconnecter(motDePasse);
    } catch (...) {
        if (garde)
            main::msg(contexte, QStringLiteral("Mot de passe incorrect. Rien n'a été fait."));
        co_return false;
    }
    co_return bool(garde);
}

QCoro::Task<> actionsOrg(QWidget *contexte, Json org)
{
    QPointer<QWidget> garde(contexte);
    auto *feuille = new ui::FeuilleBas(contexte);
    auto *entete = new QHBoxLayout;
    entete->addWidget(avatarOrg(org, 18, feuille));
    auto *nom = new QLabel(json::texte(org, "nom"), feuille);
    nom->setFont(ui::police(1.05, QFont::DemiBold));
    entete->addWidget(nom, 1);
    feuille->contenu()->addLayout(entete);
    const auto bouton = [feuille](const QString &texte, int code, const QString &sousTitre = {}) {
        auto *b = new ui::BoutonTexte(sousTitre.isEmpty() ? texte : texte + QLatin1Char('\n') + sousTitre, feuille);
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        QObject::connect(b, &QPushButton::clicked, feuille, [feuille, code] { feuille->done(code); });
        feuille->contenu()->addWidget(b);
    };
    bouton(QStringLiteral("Ouvrir"), 10);
    const bool gerer = equipe::peut(org, QStringLiteral("gerer_org"));
    if (gerer) {
        bouton(QStringLiteral("Mettre à la corbeille"), 11, QStringLiteral("Restaurable à tout moment depuis la corbeille"));
    } else {
        auto *role = new QLabel(QStringLiteral("Ton rôle : ") + equipe::nomMonRole(org), feuille);
        feuille->contenu()->addWidget(role);
        auto *note = new QLabel(QStringLiteral("Seul le propriétaire peut modifier ou supprimer cette organisation"), feuille);
        note->setWordWrap(true);
        ui::teinter(note, theme::gris());
        feuille->contenu()->addWidget(note);
    }
    const int choix = co_await ui::attendre(feuille);
    if (!garde)
        co_return;
    feuille->deleteLater();
    try {
        if (choix == 10) {
            if (auto *nav = ui::Navigateur::de(contexte))
                co_await nav->pousser(new OrgPage(org));
        } else if (choix == 11 && gerer) {
            const bool ok = co_await confirmerSuppression(
                contexte, org, QStringLiteral("Mettre à la corbeille ?"),
                QStringLiteral("L'organisation disparaîtra de la liste. Ses données restent sur le serveur et elle pourra "
                               "être restaurée depuis la corbeille."),
                QStringLiteral("Mettre à la corbeille"));
            if (!ok || !garde)
                co_return;
            Json champs = Json::object();
            champs["supprimee_le"] = u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs));
            const QString id = json::texte(org, "id");
            co_await Local::modifierOrg(id, champs, champs);
            if (garde)
                main::msg(contexte, QStringLiteral("« ") + json::texte(org, "nom") + QStringLiteral(" » est dans la corbeille."));
        }
    } catch (...) {
        if (garde)
            main::msg(contexte, horsligne::lisible(std::current_exception()));
    }
}

} // namespace organisations

// --- Trash ----------------------------------------------------------------------------------

CorbeillePage::CorbeillePage(QWidget *parent) : ui::Page(parent)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new ui::BarreApp(QStringLiteral("Corbeille"), this));
    auto *defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    m_liste = new QWidget(defilement);
    defilement->setWidget(m_liste);
    colonne->addWidget(defilement, 1);
    connect(&Local::synchro(), &Notifieur::change, this, &CorbeillePage::recharger);
    recharger();
}

void CorbeillePage::recharger()
{
    ui::vider(m_liste);
    auto *liste = new QVBoxLayout(m_liste);
    liste->setContentsMargins(16, 16, 16, 16);
    liste->setSpacing(8);
    const Json orgs = Local::orgsSupprimees();
    if (orgs.empty()) {
        auto *vide = new QLabel(QStringLiteral("La corbeille est vide."), m_liste);
        vide->setAlignment(Qt::AlignCenter);
        ui::teinter(vide, theme::gris());
        liste->addWidget(vide);
    }
    for (const Json &org : orgs) {
        auto *carte = new ui::Carte(m_liste);
        auto *rangee = new QHBoxLayout(carte);
        rangee->setContentsMargins(12, 8, 12, 8);
        rangee->addWidget(organisations::avatarOrg(org, 22, carte));
        rangee->addWidget(new QLabel(json::texte(org, "nom"), carte), 1);
        auto *restaurer = new ui::BoutonTexte(QStringLiteral("Restaurer"), carte);
        auto *supprimer = new ui::BoutonTexte(QStringLiteral("Supprimer"), carte);
        supprimer->definirDanger(true); // irreversible, unlike "Restaurer"
        if (!equipe::peut(org, QStringLiteral("gerer_org"))) {
            restaurer->setEnabled(false);
            supprimer->setEnabled(false);
        }
        connect(restaurer, &QPushButton::clicked, this, [this, org] { this->restaurer(org); });
        connect(supprimer, &QPushButton::clicked, this, [this, org] { this->supprimer(org); });
        rangee->addWidget(restaurer);
        rangee->addWidget(supprimer);
        liste->addWidget(carte);
    }
    liste->addStretch(1);
}

QCoro::Task<> CorbeillePage::restaurer(Json org)
{
    QPointer<CorbeillePage> garde(this);
    try {
        Json champs = Json::object();
        champs["supprimee_le"] = nullptr;
        const QString id = json::texte(org, "id");
        co_await Local::modifierOrg(id, champs, champs);
        if (garde)
            main::msg(this, QStringLiteral("« ") + json::texte(org, "nom") + QStringLiteral(" » est restaurée."));
    } catch (...) {
        if (garde)
            main::msg(this, horsligne::lisible(std::current_exception()));
    }
}

namespace {
QCoro::Task<Json> supprimerSurServeur(QString id, QString nom)
{
    return main::db().rpc(QStringLiteral("supprimer_organisation"), Json{{"p_org", u8(id)}, {"p_nom", u8(nom)}});
}
} // namespace

QCoro::Task<> CorbeillePage::supprimer(Json org)
{
    QPointer<CorbeillePage> garde(this);
    const bool ok = co_await organisations::confirmerSuppression(
        this, org, QStringLiteral("Supprimer définitivement ?"),
        QStringLiteral("L'organisation et toutes ses données seront effacées du serveur. Cette action est irréversible."),
        QStringLiteral("Supprimer définitivement"));
    if (!ok || !garde)
        co_return;
    try {
        const QString id = json::texte(org, "id");
        const QString nom = json::texte(org, "nom");
        std::function<QCoro::Task<Json>()> appel = [id, nom]() { return supprimerSurServeur(id, nom); };
        auto tache = Local::net<Json>(std::move(appel), 30);
        co_await std::move(tache);
        Local::oublierOrg(id);
        if (garde)
            main::msg(this, QStringLiteral("Organisation supprimée définitivement."));
    } catch (...) {
        if (garde)
            main::msg(this, horsligne::lisible(std::current_exception()));
    }
}
