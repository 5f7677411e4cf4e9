/*
 * Builds the contact page as one scrolling column of cards, one card per channel. The static
 * canaux() turns the contact settings into display rows, each with a shown value and a ready-made
 * link, and construire() lays those rows out without knowing what kind of channel each one is. An
 * empty value still gets a card, with a waiting text and no link. The page keeps no copy of the
 * settings: the constructor and reconstruire() both go through construire(), which reads them
 * again.
 */
#include "app/contact_page.h"

#include "base/contact.h"
#include "core/miseajour.h"
#include "base/theme.h"
#include "platform/ui/liens.h"
#include "platform/configuration.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "settings/ui/parametres.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The scheme is added first because QUrl reads a bare "domain/aide" as a relative path with no
// host; with it, the host is "domain". If no host can be parsed, the text is returned as
// configured, so the row is not blank.
QString hoteDe(const QString &site)
{
    const QUrl url(site.startsWith(QLatin1String("http")) ? site : QStringLiteral("https://") + site);
    return url.host().isEmpty() ? site : url.host();
}

// Works on its own copy, so the number on the card keeps its spacing while the link gets "012345"
// from "01 23 45".
QString sansEspaces(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

} // namespace

QList<ContactPage::Canal> ContactPage::canaux()
{
    const ConfigurationApp &cfg = ConfigurationApp::courante();
    const contact::Canaux &c = contact::canaux();
    // Both arguments are evaluated before the call, so a link is built even for an empty value and
    // then dropped here.
    const auto si = [](const QString &valeur, const QString &lien) { return valeur.isEmpty() ? QString() : lien; };
    // Encoded because the subject goes into a mailto query: "Nuvra v1 - Aide" becomes
    // "Nuvra%20v1%20-%20Aide". The result is plain ASCII, so fromLatin1 loses nothing.
    const QString sujet = QString::fromLatin1(QUrl::toPercentEncoding(
        QStringLiteral("Nuvra v") + QString::fromLatin1(MiseAJour::version) + QStringLiteral(" - Aide")));
    // Trimmed before the emptiness tests below, so a site made only of blanks counts as not set.
    const QString site = c.site.trimmed();
    return {
        {QStringLiteral("Nom"), QStringLiteral("person"), c.nom, QString()},
        {QStringLiteral("E-mail"), QStringLiteral("mail"), c.email,
            si(c.email, QStringLiteral("mailto:") + c.email + QStringLiteral("?subject=") + sujet)},
        {QStringLiteral("Téléphone"), QStringLiteral("phone"), c.telephone1,
            si(c.telephone1, QStringLiteral("tel:") + sansEspaces(c.telephone1))},
        {QStringLiteral("WhatsApp"), QStringLiteral("chat"), c.telephone1,
            si(c.telephone1, cfg.lienMessagerie(c.telephone1))},
        {QStringLiteral("Téléphone et WhatsApp (2e numéro)"), QStringLiteral("phone"), c.telephone2,
            si(c.telephone2, cfg.lienMessagerie(c.telephone2))},
        {QStringLiteral("Facebook"), QStringLiteral("thumb_up"), c.facebook, si(c.facebook, c.facebookLien)},
        {QStringLiteral("TikTok"), QStringLiteral("music_note"), c.tiktok, si(c.tiktok, c.tiktokLien)},
        {QStringLiteral("Instagram"), QStringLiteral("photo_camera"), c.instagram, si(c.instagram, c.instagramLien)},
        {QStringLiteral("Site web"), QStringLiteral("language"), site.isEmpty() ? QString() : hoteDe(site),
            si(site, site.startsWith(QLatin1String("http")) ? site : QStringLiteral("https://") + site)},
    };
}

ContactPage::ContactPage(QWidget *parent) : ui::Page(parent)
{
    construire();
}

void ContactPage::reconstruire()
{
    // Must come before construire(), which installs a new layout: Qt refuses a second layout on a
    // widget that still has one.
    ui::vider(this);
    construire();
}

void ContactPage::construire()
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new ui::BarreApp(QStringLiteral("Nous contacter"), this));
    auto *defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    // Long values wrap: the page never scrolls sideways, even at the largest text.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; it is handed over at the end through colonneLisible, whose result
    // the scroll area takes ownership of.
    auto *corps = new QWidget;
    auto *liste = new QVBoxLayout(corps);
    liste->setContentsMargins(16, 16, 16, 16);
    liste->setSpacing(4);

    auto *logo = new QLabel(corps);
    logo->setPixmap(parametres::logoVelmor(140));
    logo->setAlignment(Qt::AlignCenter);
    liste->addWidget(logo);
    auto *titre = new QLabel(QStringLiteral("Service client Velmor"), corps);
    titre->setAlignment(Qt::AlignCenter);
    titre->setWordWrap(true);
    titre->setFont(ui::police(1.25, QFont::DemiBold));
    ui::teinter(titre, theme::texte());
    liste->addWidget(titre);
    liste->addSpacing(8);

    for (const Canal &canal : canaux()) {
        auto *carte = new ui::Carte(corps);
        carte->setObjectName(QStringLiteral("canal"));
        carte->setProperty("libelle", canal.libelle);
        auto *rangee = new QHBoxLayout(carte);
        rangee->setContentsMargins(16, 10, 16, 10);
        rangee->setSpacing(16);
        auto *icone = new QLabel(carte);
        // The pixmap is drawn in the colour in force now and keeps it until the page is rebuilt.
        icone->setPixmap(ui::imageIcone(canal.icone, theme::em(), 26));
        icone->setFixedWidth(28);
        icone->setStyleSheet(QStringLiteral("background: transparent;"));
        rangee->addWidget(icone);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        auto *libelle = new QLabel(canal.libelle, carte);
        libelle->setWordWrap(true);
        libelle->setFont(ui::police(1.0, QFont::DemiBold));
        ui::teinter(libelle, theme::texte());
        auto *valeur = new QLabel(canal.valeur.isEmpty() ? QStringLiteral("Bientôt disponible") : canal.valeur, carte);
        valeur->setWordWrap(true);
        // An address without spaces may break anywhere rather than widen the page.
        valeur->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        libelle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        ui::teinter(valeur, theme::gris());
        textes->addWidget(libelle);
        textes->addWidget(valeur);
        rangee->addLayout(textes, 1);
        // Tests the channel's own value, not the label, which may hold the waiting text. A value
        // without a link, such as the name, stays a plain card.
        if (!canal.valeur.isEmpty() && !canal.lien.isEmpty()) {
            carte->definirCliquable(true);
            // Copied for the lambda, since canal refers into a temporary list that is gone when a
            // tap comes.
            const QString lien = canal.lien;
            connect(carte, &ui::Carte::touchee, carte, [lien] { liens::ouvrir(lien); });
        }
        liste->addWidget(carte);
    }
    liste->addSpacing(8);
    auto *aide =
        new QLabel(QStringLiteral("Pour une aide rapide, indique le nom de ton organisation et fais une capture de "
                                  "l'écran qui pose problème."),
            corps);
    aide->setWordWrap(true);
    ui::teinter(aide, theme::gris());
    liste->addWidget(aide);
    // Takes up the spare height, keeping the cards together at the top of a tall window.
    liste->addStretch(1);
    defilement->setWidget(ui::colonneLisible(corps, ui::largeurLecture));
    colonne->addWidget(defilement, 1);
}
