/*
 * Carries a picture from a file to the screen: a chosen or dropped file is prepared in the
 * background into image text, and stored text is drawn as a round avatar or as the thumbnail of
 * the logo row. Choosing ends in the same preparation as dropping, so refusals are reported in one
 * place. The logo row passes a change to its handler first and redraws afterwards. Each wait is
 * followed by a check that the widget still exists, because the user may close it meanwhile.
 */
#include "organisations/ui/images.h"

#include "base/theme.h"
#include "pages/messages.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace organisations {

namespace {

// The one local file of a drop, or the empty text.
QString fichierDepose(const QMimeData *m)
{
    // Takes exactly one local file. Several files or a web address give the empty text, which the
    // callers read as nothing to take.
    if (!m || !m->hasUrls() || m->urls().size() != 1 || !m->urls().first().isLocalFile())
        return {};
    return m->urls().first().toLocalFile();
}

QPixmap dessinerAvatar(const Json &org, double rayon)
{
    // The diameter in whole pixels, at least 2 so that the canvas is never empty: a radius of 22
    // gives 44.
    const int d = std::max(2, int(std::lround(2 * rayon)));
    QPixmap p = ui::toile(d, d);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath cercle;
    cercle.addEllipse(QRectF(0, 0, d, d));
    const QImage logo = imageAffichee(json::champ(org, "logo"));
    if (!logo.isNull()) {
        g.fillPath(cercle, theme::beige());
        g.setClipPath(cercle);
        // Scaled in device pixels to stay sharp on dense screens, then placed in logical ones. At
        // ratio 2 with d = 44, a 200x100 logo becomes 176x88, so 88x44 logical, drawn from x =
        // -22: the circle crops both sides equally.
        const QImage ajuste =
            logo.scaled(QSize(d, d) * p.devicePixelRatio(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QSizeF logique = QSizeF(ajuste.size()) / p.devicePixelRatio();
        g.drawImage(QRectF(QPointF((d - logique.width()) / 2.0, (d - logique.height()) / 2.0), logique), ajuste);
        return p;
    }
    g.fillPath(cercle, theme::em());
    // The icon is half as wide as the circle: for a radius of 22 it measures 22 and starts at 11.
    const int cote = std::max(1, int(std::lround(rayon)));
    const QPixmap icone = ui::imageIcone(QStringLiteral("groups"), theme::blanc(), cote);
    g.drawPixmap(QRectF((d - cote) / 2.0, (d - cote) / 2.0, cote, cote), icone, icone.rect());
    return p;
}

} // namespace

QString filtreImages()
{
    QStringList motifs;
    // HEIC, WebP and the like depend on the image plugins present, so a pattern is listed only
    // when Qt reports that it can read the format.
    const QList<QByteArray> lisibles = QImageReader::supportedImageFormats();
    for (const char *f : {"png", "jpg", "jpeg", "webp", "bmp", "gif", "heic", "heif"})
        if (lisibles.contains(QByteArray(f)))
            motifs << QStringLiteral("*.") + QLatin1String(f);
    return QStringLiteral("Images (%1)").arg(motifs.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<QString>> imageDepuis(QWidget *contexte, QString chemin, OptionsImage options)
{
    QPointer<QWidget> garde(contexte);
    auto preparation = imageDuFichierEnFond(chemin, options);
    const ImagePreparee r = co_await std::move(preparation);
    // A null contexte is allowed: the text is still returned, and a refusal is then silent. The
    // result is dropped only when there was a widget and it was destroyed during the wait.
    if (contexte && !garde)
        co_return std::nullopt;
    if (r.issue == IssueImage::Acceptee)
        co_return r.texte;
    if (garde)
        appli::msg(garde, messageImage(r.issue));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> choisirImage(QWidget *contexte, OptionsImage options)
{
    QPointer<QWidget> garde(contexte);
    auto choix = ui::bureau().cheminOuverture(contexte, QStringLiteral("Choisir une image"), filtreImages());
    const QString chemin = co_await std::move(choix);
    // Stricter than imageDepuis: with a null contexte the guard is null as well, so nothing is
    // returned even if a file was chosen.
    if (!garde || chemin.isEmpty())
        co_return std::nullopt;
    auto preparation = imageDepuis(contexte, chemin, options);
    co_return co_await std::move(preparation);
}

QLabel *avatarOrg(const Json &org, double rayon, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // Same formula as in dessinerAvatar, so that the label fits its pixmap exactly.
    const int d = std::max(2, int(std::lround(2 * rayon)));
    l->setFixedSize(d, d);
    l->setPixmap(dessinerAvatar(org, rayon));
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

} // namespace organisations

// --- Logo row -------------------------------------------------------------------------------

namespace {

constexpr int kCote = 64;

QPixmap vignetteLogo(const std::optional<QString> &logo)
{
    QPixmap p = ui::toile(kCote, kCote);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath cadre;
    // Inset by half a pixel so that the 1-pixel border, centred on this path, covers whole pixels:
    // it runs from 0.5 to 63.5 and the stroke fills 0 to 64.
    cadre.addRoundedRect(QRectF(0.5, 0.5, kCote - 1, kCote - 1), 12, 12);
    g.fillPath(cadre, theme::beige());
    // The clip must end before the border is drawn, or the outer half of the stroke would be cut
    // off; restore() below lifts it.
    g.save();
    g.setClipPath(cadre);
    const QImage image = logo ? organisations::imageAffichee(Json(u8(*logo))) : QImage();
    if (!image.isNull()) {
        // Unlike the avatar, the whole logo stays visible: a 128x64 picture is shown as 64x32,
        // starting 16 down.
        const QImage ajuste =
            image.scaled(QSize(kCote, kCote) * p.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QSizeF logique = QSizeF(ajuste.size()) / p.devicePixelRatio();
        g.drawImage(
            QRectF(QPointF((kCote - logique.width()) / 2.0, (kCote - logique.height()) / 2.0), logique), ajuste);
    } else {
        const QPixmap icone = ui::imageIcone(QStringLiteral("image"), theme::gris(), 28);
        g.drawPixmap(QRectF((kCote - 28) / 2.0, (kCote - 28) / 2.0, 28, 28), icone, icone.rect());
    }
    g.restore();
    g.setPen(QPen(theme::couleurBordure(), 1));
    g.drawPath(cadre);
    return p;
}

} // namespace

ChoixLogo::ChoixLogo(std::optional<QString> logo, Changement changement, QWidget *parent)
    : QWidget(parent), m_logo(std::move(logo)), m_changement(std::move(changement))
{
    setObjectName(QStringLiteral("choixLogo"));
    setAcceptDrops(true);
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(12);
    m_vignette = new QLabel(this);
    m_vignette->setObjectName(QStringLiteral("vignetteLogo"));
    m_vignette->setFixedSize(kCote, kCote);
    rangee->addWidget(m_vignette, 0, Qt::AlignTop);
    auto *colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto *titre = new QLabel(QStringLiteral("Logo de l'organisation (facultatif)"), this);
    titre->setFont(ui::police(1.0, QFont::Medium));
    colonne->addWidget(titre);
    auto *note = new QLabel(QStringLiteral("Il apparaîtra sur tous les reçus et rapports."), this);
    note->setWordWrap(true);
    note->setFont(ui::police(0.86));
    ui::teinter(note, theme::gris());
    colonne->addWidget(note);
    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(4);
    m_choisir = new ui::BoutonTexte(QString(), this);
    m_choisir->setObjectName(QStringLiteral("choisirLogo"));
    connect(m_choisir, &QPushButton::clicked, this, [this] { choisir(); });
    boutons->addWidget(m_choisir);
    auto *retirer = new ui::BoutonTexte(QStringLiteral("Retirer"), this);
    retirer->setObjectName(QStringLiteral("retirerLogo"));
    retirer->definirDanger(true);
    connect(retirer, &QPushButton::clicked, this, [this] { changer(std::nullopt); });
    m_retirer = retirer;
    boutons->addWidget(retirer);
    boutons->addStretch(1);
    colonne->addLayout(boutons);
    rangee->addLayout(colonne, 1);
    // Comes last because it writes to the thumbnail and to both buttons, which must exist by then.
    actualiser();
}

void ChoixLogo::definirLogo(std::optional<QString> logo)
{
    m_logo = std::move(logo);
    actualiser();
}

void ChoixLogo::changer(std::optional<QString> logo)
{
    // The handler belongs to the owner and may delete this row, so the row is touched again only
    // if it survived. The handler gets a copy; the value itself is moved afterwards.
    QPointer<ChoixLogo> garde(this);
    if (m_changement)
        m_changement(logo);
    if (garde)
        definirLogo(std::move(logo));
}

void ChoixLogo::actualiser()
{
    // A stored logo that does not decode counts as none: "Ajouter", no "Retirer".
    const bool avecLogo = m_logo && organisations::aImage(Json(u8(*m_logo)));
    // Text that does not decode is hidden but stays in m_logo, so logo() still returns it until a
    // change replaces it.
    m_vignette->setPixmap(vignetteLogo(avecLogo ? m_logo : std::nullopt));
    m_choisir->setText(avecLogo ? QStringLiteral("Changer") : QStringLiteral("Ajouter"));
    m_retirer->setVisible(avecLogo);
}

QCoro::Task<> ChoixLogo::choisir()
{
    QPointer<ChoixLogo> garde(this);
    auto choix = organisations::choisirImage(this);
    const std::optional<QString> image = co_await std::move(choix);
    // No image means a cancel or a refusal already shown: the current logo stays and the handler
    // is not called.
    if (garde && image)
        changer(image);
}

void ChoixLogo::dragEnterEvent(QDragEnterEvent *e)
{
    // Without this acceptance Qt delivers no drop. The kind of file is not looked at yet: one that
    // is no picture is refused with a message after the drop.
    if (!organisations::fichierDepose(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void ChoixLogo::dropEvent(QDropEvent *e)
{
    const QString chemin = organisations::fichierDepose(e->mimeData());
    if (chemin.isEmpty())
        return;
    e->acceptProposedAction();
    // The path goes by value, as the preparation outlives this event and its data.
    deposer(chemin);
}

QCoro::Task<> ChoixLogo::deposer(QString chemin)
{
    QPointer<ChoixLogo> garde(this);
    auto preparation = organisations::imageDepuis(this, chemin);
    const std::optional<QString> image = co_await std::move(preparation);
    if (garde && image)
        changer(image);
}
