#pragma once
// Set-up shared by the page tests: the device fixture with the light palette
// applied at normal text size, and the local test server installed as the
// application's backend. Header only: the support files are linked into the
// tests without widgets too, which lack the styling code.

#include "base/theme.h"
#include "pages/messages.h"
#include "pages/pageorg.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QImage>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QTextLayout>
#include <QTableView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

// The device fixture, its pages drawn in the light palette at normal size.
class EnvironnementPages : public EnvironnementTest
{
public:
    // Animations off while it lives: a page test reads what a page shows,
    // not the way it comes in.
    EnvironnementPages() : m_animations(Pref::animations.valeur())
    {
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
        Pref::animations.definir(false);
    }
    ~EnvironnementPages() { Pref::animations.definir(m_animations); }

private:
    bool m_animations;
};

// A local test server that is the application's backend while it lives.
class ServeurInstalle : public ServeurTest
{
public:
    ServeurInstalle() { Backend::installer(std::make_unique<Backend>(reglages())); }
    ~ServeurInstalle() override
    {
        // What the test started in the background (a sync run, the refresh
        // it starts, a page's read) ends against this server before it
        // goes: on a loaded machine, left running, it went on into the next
        // test and held the store's chain there for minutes.
        if (!attente::auRepos())
            qWarning("travail de fond encore en cours quand le serveur de test s'arrête");
        Backend::installer(nullptr);
    }
};

// Whether the entrances of w's list items are over: page pictures are taken
// once they are (QTRY_VERIFY(apparitionsFinies(page))).
inline bool apparitionsFinies(const QWidget &w)
{
    for (const ui::Apparition *a : w.findChildren<ui::Apparition *>())
        if (a->animation())
            return false;
    return true;
}

namespace pages {

// The contrast ratio of two colours (1 to 21), as for readable text.
inline double contraste(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Whether every text shown in bande (its labels and buttons, bande itself
// when it is one) reads at 4.5:1 at least on its ground fond: each in the
// colour it is drawn in, as its palette or style sheet gives it. A failure
// names the text and both colours.
inline bool textesLisiblesSur(QWidget *bande, const QColor &fond)
{
    QList<QWidget *> textes = bande->findChildren<QWidget *>();
    textes.prepend(bande);
    bool ok = true;
    for (QWidget *w : textes) {
        const auto *l = qobject_cast<QLabel *>(w);
        const auto *b = qobject_cast<QAbstractButton *>(w);
        const QString texte = l ? l->text() : b ? b->text() : QString();
        if (texte.isEmpty() || !w->isVisible())
            continue;
        const QColor encre = w->palette().color(w->foregroundRole());
        if (contraste(encre, fond) < 4.5) {
            qWarning() << "texte peu lisible :" << texte << encre.name() << "sur" << fond.name()
                       << contraste(encre, fond);
            ok = false;
        }
    }
    return ok;
}

// A text shown under its contrast bound: where, what, its ink and ground.
struct TexteIlisible
{
    QString ou;
    QString texte;
    QColor encre;
    QColor fond;
    double ratio = 0;
    double seuil = 0;
};

// The text a widget shows in its own ink, and that ink: a label's, a
// button's, a line field's; none for a widget that paints its texts itself
// (lists, tables: their rows are drawn by delegates), a label that shows a
// picture, or a rich text that sets its own colours.
inline std::optional<std::pair<QString, QColor>> texteEtEncre(const QWidget *w)
{
    const QPalette &p = w->palette();
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        const bool riche =
            l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (!l->pixmap().isNull() || (riche && l->text().contains(QStringLiteral("color"), Qt::CaseInsensitive)))
            return std::nullopt;
        return std::pair{l->text(), p.color(QPalette::Active, l->foregroundRole())};
    }
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return std::pair{b->text(), p.color(QPalette::Active, b->foregroundRole())};
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return std::pair{e->text(), p.color(QPalette::Active, QPalette::Text)};
    return std::nullopt;
}

// The ground under a text: the colour most of its pixels in the picture of
// its window take, apart from its ink (a short text in a tight box may cover
// many of them); invalid when nothing of it shows.
inline QColor fondSous(const QImage &image, const QRect &zone, const QColor &encre)
{
    QHash<QRgb, int> comptes;
    const QRect r = zone.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb *ligne = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if (qRgb(qRed(ligne[x]), qGreen(ligne[x]), qBlue(ligne[x])) != encre.rgb())
                ++comptes[ligne[x] | 0xff000000u];
    }
    QRgb mode = 0;
    int n = 0;
    for (auto it = comptes.cbegin(); it != comptes.cend(); ++it)
        if (it.value() > n) {
            n = it.value();
            mode = it.key();
        }
    return n ? QColor::fromRgb(mode) : QColor();
}

// The texts of the shown window fenetre (a page's window or a dialog) that
// read under 4.5:1 on their ground, or 3:1 for large text (24 px, or 18.66
// px bold): each enabled label, button and field text in the ink its
// palette or style sheet gives it, against the ground it is drawn on in the
// window's picture. A window dimmed behind a dialog is not read (its dialog
// is, on its own); nor are disabled controls, or texts fading in.
inline QList<TexteIlisible> textesIlisibles(QWidget *fenetre)
{
    QList<TexteIlisible> r;
    for (const QWidget *v : fenetre->findChildren<QWidget *>(QStringLiteral("voile")))
        if (v->isVisible())
            return r;
    const QImage image = fenetre->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<QWidget *> widgets = fenetre->findChildren<QWidget *>();
    widgets.prepend(fenetre);
    for (QWidget *w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != fenetre->window())
            continue;
        const auto te = texteEtEncre(w);
        if (!te || te->first.trimmed().isEmpty())
            continue;
        bool estompe = false;
        for (const QWidget *a = w; a && !estompe; a = a->parentWidget())
            estompe = a->graphicsEffect() && a->graphicsEffect()->isEnabled();
        const QRect vue = w->visibleRegion().boundingRect();
        if (estompe || vue.isEmpty())
            continue;
        QColor encre = te->second;
        const QColor fond = fondSous(image, vue.translated(w->mapTo(fenetre, QPoint(0, 0))), encre);
        if (!fond.isValid())
            continue;
        if (encre.alphaF() < 1) {
            const double a = encre.alphaF();
            encre = QColor::fromRgbF(float(encre.redF() * a + fond.redF() * (1 - a)),
                float(encre.greenF() * a + fond.greenF() * (1 - a)), float(encre.blueF() * a + fond.blueF() * (1 - a)));
        }
        const QFont f = w->font();
        const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * w->logicalDpiY() / 72.0;
        const bool grand = px >= 24 || (px >= 18.66 && f.weight() >= QFont::Bold);
        const double seuil = grand ? 3.0 : 4.5;
        // The inks are written out at 8 bits a channel: a hundredth under
        // the bound is the rounding of one that meets it.
        const double ratio = contraste(encre, fond);
        if (ratio < seuil - 0.01)
            r.append({QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName()),
                te->first.left(60), encre, fond, ratio, seuil});
    }
    return r;
}

// Whether every text of fenetre reads on its ground (textesIlisibles); a
// failure names each text with its ink, its ground and their ratio.
inline bool textesLisibles(QWidget *fenetre)
{
    const QList<TexteIlisible> r = textesIlisibles(fenetre);
    for (const TexteIlisible &t : r)
        qWarning().noquote() << "texte peu lisible :" << t.ou << "«" + t.texte + "»" << t.encre.name() << "sur"
                             << t.fond.name() << QString::number(t.ratio, 'f', 2) + ":1 (au moins"
                             << QString::number(t.seuil, 'f', 1) + ":1)";
    return r.isEmpty();
}

// Stores snap as the organisation's downloaded copy (fresh, so that opening a
// page reads it without a download) and org in the organisation list. Gives
// org with its id.
inline Json semerOrg(Json org, Json snap = Json::object())
{
    if (json::texte(org, "id").isEmpty())
        org["id"] = "org-test";
    const QString id = json::texte(org, "id");
    Local::ecrire(QStringLiteral("org_") + id, std::move(snap));
    Local::marquer(QStringLiteral("org_") + id);
    Json liste = Json::array();
    liste.push_back(org);
    Local::ecrire(QStringLiteral("orgs"), std::move(liste));
    return org;
}

// The last operation of the queue (null when the queue is empty).
inline Json derniereOp()
{
    const Json f = Local::file();
    return f.empty() ? Json() : f.back();
}

// The queued operations of that type, oldest first.
inline Json operationsEnFile(const QString &type)
{
    Json r = Json::array();
    for (const Json &op : Local::file())
        if (json::texte(op, "type") == type)
            r.push_back(op);
    return r;
}

// Sync runs until the queue is sent (a few at most: a run stops at an
// operation the server refuses); gives whether the queue was emptied.
inline bool synchroniserTout()
{
    for (int i = 0; i < 4 && !Local::file().empty(); ++i)
        attendre(Local::synchroniser());
    return Local::file().empty();
}

// The button named nom inside racine once it is there, shown and enabled;
// null when none came within the wait. Found again on each look: a page
// that follows the sync runs builds its body anew on each reload, and a
// button found before a wait may be gone after it.
inline QAbstractButton *boutonPret(QWidget *racine, const QString &nom)
{
    const auto trouver = [racine, &nom]() -> QAbstractButton * {
        auto *b = racine->findChild<QAbstractButton *>(nom);
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    };
    if (!QTest::qWaitFor([&]() { return trouver() != nullptr; }, NUVRA_ATTENTE_MS)) {
        qWarning() << "bouton jamais prêt :" << nom;
        return nullptr;
    }
    return trouver();
}

// Clicks that button, found as boutonPret finds it (nothing runs between
// the look and the click); false when it never came.
inline bool cliquerQuandPret(QWidget *racine, const QString &nom)
{
    QAbstractButton *b = boutonPret(racine, nom);
    if (!b)
        return false;
    b->click();
    return true;
}

// Shows w at that size and waits until it is on screen and its posted events
// (first loads, layouts) ran.
inline void montrer(QWidget *w, QSize taille = {1100, 720})
{
    w->resize(taille);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("fenêtre de test jamais affichée");
    QTest::qWait(30);
}

// Whether a message area also speaks the application's announcements (the
// area over the application's window does: appli::messager).
enum class Annonces { non, oui };

// Lays a message area over hote, as the application lays one over its
// window: the bars a page shows go there.
inline ui::ZoneMessages *zoneMessages(QWidget *hote, Annonces annonces = Annonces::non)
{
    auto *zone = new ui::ZoneMessages(hote);
    if (annonces == Annonces::oui)
        appli::messager = zone;
    return zone;
}

// w with its own message area, shown as montrer does.
inline ui::ZoneMessages *montrerAvecMessages(QWidget *w, QSize taille = {1100, 720})
{
    ui::ZoneMessages *zone = zoneMessages(w);
    montrer(w, taille);
    return zone;
}

// page as the first page of nav, with a message area of its own, shown at
// taille; gives page.
template<class P> P *ouvrirRacine(ui::Navigateur &nav, P *page, QSize taille = {1100, 720})
{
    nav.definirRacine(page);
    zoneMessages(page);
    montrer(&nav, taille);
    return page;
}

// An organisation's page as the first page of nav, shown at taille, once
// its first load is shown; gives page.
template<class P> P *ouvrirAffichee(ui::Navigateur &nav, P *page, QSize taille = {1280, 800})
{
    QSignalSpy affichee(page, &PageOrg::affichee);
    nav.definirRacine(page);
    montrer(&nav, taille);
    if (affichee.isEmpty())
        affichee.wait(NUVRA_ATTENTE_MS);
    return page;
}

// Whether no scrolling area inside w shows a vertical scroll bar for a
// content that fits: its height for the area's whole width (no bar taking
// any of it) no more than what the area shows. A failure names the area
// and both heights.
inline bool sansDefilementInutile(QWidget *w)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    bool ok = true;
    for (const QAbstractScrollArea *zone : w->findChildren<QAbstractScrollArea *>()) {
        const auto *defilante = qobject_cast<const QScrollArea *>(zone);
        if (!defilante || !defilante->widget() || !zone->isVisible() || !zone->verticalScrollBar()->isVisible())
            continue;
        const QWidget *contenu = defilante->widget();
        const QSize place = zone->maximumViewportSize();
        const int besoin =
            contenu->hasHeightForWidth() ? contenu->heightForWidth(place.width()) : contenu->sizeHint().height();
        if (besoin <= place.height()) {
            qWarning() << "barre de défilement inutile :" << zone->parentWidget() << "contenu" << besoin << "px pour"
                       << place.height() << "px visibles";
            ok = false;
        }
    }
    return ok;
}

// Saves a picture of w under build/screenshots/<nom>.png. Widgets just
// added are shown and laid out first: both wait for posted events, and a
// picture taken before them shows an empty page.
inline bool capturer(QWidget *w, const QString &nom)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const bool enregistree = w->grab().save(dossierCaptures() + QLatin1Char('/') + nom + QStringLiteral(".png"));
    // NUVRA_LISIBILITE=1: every picture a test takes is also read for texts
    // under their contrast bound and scroll bars over a body that fits, in
    // the palette it is taken in.
    if (!enregistree || !qEnvironmentVariableIsSet("NUVRA_LISIBILITE"))
        return enregistree;
    const bool lisible = textesLisibles(w);
    return sansDefilementInutile(w) && lisible;
}

// The texts of the message bars shown or waiting over w (a ZoneMessages laid
// over w holds them).
inline QStringList messages(QWidget *w)
{
    QStringList t;
    for (auto *b : w->findChildren<ui::BarreMessage *>())
        t << b->texte();
    return t;
}

// Whether nothing inside w scrolls sideways (a page must fit the width of
// the smallest window); a table may scroll its own columns. A failure names
// the narrowest widgets too wide for the page, to say where to look.
inline bool sansDefilementLateral(QWidget *w)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    for (const QAbstractScrollArea *zone : w->findChildren<QAbstractScrollArea *>()) {
        if (!zone->isVisible() || !zone->horizontalScrollBar()->isVisible()
            || qobject_cast<const QAbstractItemView *>(zone))
            continue;
        qWarning() << "défilement latéral :" << zone->parentWidget() << zone->horizontalScrollBar()->maximum() << "px";
        const int place = zone->viewport()->width();
        const auto tropLarge = [place](const QWidget *x) {
            return x->isVisible() && std::max(x->minimumSizeHint().width(), x->minimumWidth()) > place;
        };
        for (const QWidget *x : zone->findChildren<QWidget *>()) {
            const QList<QWidget *> enfants = x->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            if (tropLarge(x) && std::none_of(enfants.begin(), enfants.end(), tropLarge)) {
                QStringList t;
                for (const QWidget *e : enfants)
                    if (e->isVisible())
                        t << QStringLiteral("%1 %2").arg(QLatin1String(e->metaObject()->className()), e->objectName())
                                + QStringLiteral(" %1").arg(e->minimumSizeHint().width());
                qWarning() << "  trop large :" << x << x->minimumSizeHint().width() << "px, dans :" << t;
            }
        }
        return false;
    }
    return true;
}

// Whether every heading of t is whole: each column at least as wide as its
// heading asks (on two lines for a heading that wraps), and the heading as
// tall as its tallest. A failure names the cut heading.
inline bool entetesEntieres(const QTableView *t)
{
    const QHeaderView *h = t->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c) && h->sectionSize(c) < h->sectionSizeHint(c)) {
            qWarning() << "en-tête coupé :" << t->objectName() << t->model()->headerData(c, Qt::Horizontal).toString()
                       << h->sectionSize(c) << h->sectionSizeHint(c);
            return false;
        }
    return h->height() >= h->sizeHint().height();
}

// Whether t's columns hold their texts and share its width: every cell's
// text whole (as the table's delegate measures it, not as the table sized
// its columns); the columns together as wide as the table shows, with no
// empty band of heading after the last one, unless their texts need more
// and the table scrolls sideways; and no column taking more than half of
// the width beyond the texts (a name column far from its figures). A
// failure names the column.
inline bool colonnesAjustees(const QTableView *t)
{
    const QHeaderView *h = t->horizontalHeader();
    const QAbstractItemModel *m = t->model();
    int somme = 0, besoin = 0, plusGrandSurplus = 0;
    QString auLarge;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        int contenu = h->sectionSizeHint(c);
        for (int r = 0; r < std::min(m->rowCount(), 500); ++r)
            if (t->columnSpan(r, c) == 1)
                contenu = std::max(contenu, t->sizeHintForIndex(m->index(r, c)).width());
        if (h->sectionSize(c) < contenu) {
            qWarning() << "colonne trop étroite :" << t->objectName() << m->headerData(c, Qt::Horizontal).toString()
                       << h->sectionSize(c) << "px pour" << contenu;
            return false;
        }
        somme += h->sectionSize(c);
        besoin += contenu;
        if (h->sectionSize(c) - contenu > plusGrandSurplus) {
            plusGrandSurplus = h->sectionSize(c) - contenu;
            auLarge = m->headerData(c, Qt::Horizontal).toString();
        }
    }
    const int place = t->viewport()->width();
    if (besoin <= place && somme < place) {
        qWarning() << "bande vide après les colonnes :" << t->objectName() << place - somme << "px";
        return false;
    }
    if (besoin < place && plusGrandSurplus > (place - besoin) / 2 + 1) {
        qWarning() << "une colonne prend la place des autres :" << t->objectName() << auLarge << plusGrandSurplus
                   << "px de" << place - besoin;
        return false;
    }
    return true;
}

// The lines t breaks into at largeur in font f, as a wrapped label lays it out.
inline QStringList lignesRepliees(const QString &t, const QFont &f, int largeur)
{
    QTextLayout disposition(t, f);
    QTextOption o;
    o.setWrapMode(QTextOption::WordWrap);
    disposition.setTextOption(o);
    QStringList lignes;
    disposition.beginLayout();
    for (QTextLine l = disposition.createLine(); l.isValid(); l = disposition.createLine()) {
        l.setLineWidth(largeur);
        lignes << t.mid(l.textStart(), l.textLength());
    }
    disposition.endLayout();
    return lignes;
}

// Whether t wrapped at largeur starts a line with a mark French keeps with
// the word before it ("»." or ":" alone at the start of a line).
inline bool ponctuationSeule(const QString &t, const QFont &f, int largeur)
{
    const QStringList lignes = lignesRepliees(t, f, largeur);
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QString debut = lignes[i].trimmed();
        if (!debut.isEmpty() && QStringLiteral("»:;!?.,)").contains(debut.front()))
            return true;
    }
    return false;
}

// Whether no wrapped label shown in w starts a line with such a mark at its
// present width. A failure names the label.
inline bool sansPonctuationSeule(QWidget *w)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    for (const QLabel *l : w->findChildren<QLabel *>()) {
        if (!l->isVisible() || !l->wordWrap() || l->textFormat() == Qt::RichText)
            continue;
        if (ponctuationSeule(l->text(), l->font(), l->contentsRect().width() - 2 * l->margin())) {
            qWarning() << "ponctuation seule en début de ligne :" << l->objectName() << l->text()
                       << lignesRepliees(l->text(), l->font(), l->contentsRect().width() - 2 * l->margin());
            return false;
        }
    }
    return true;
}

// Whether every chip shown inside w draws its whole text: as drawn, no
// stroke of the text reaches the chip's right padding (a cut text runs up
// to the padding's edge). A failure names the chip.
inline bool pucesEntieres(QWidget *w)
{
    for (ui::Puce *p : w->findChildren<ui::Puce *>()) {
        if (!p->isVisible())
            continue;
        const QImage image = p->grab().toImage();
        const int l = image.width(), h = image.height();
        const auto clarte = [&image](int x, int y) { return qGray(image.pixel(x, y)); };
        const int fond = clarte(l - 8, h / 2);
        // Between the border (3 px with the focus ring) and 16 px in: the
        // padding, 12 px, and the few pixels a cut glyph leaves before it.
        for (int x = l - 16; x < l - 3; ++x)
            for (int y = h / 4; y < 3 * h / 4; ++y)
                if (std::abs(clarte(x, y) - fond) > 90) {
                    qWarning() << "puce coupée :" << p->text() << p->width() << "px, trait à" << x;
                    return false;
                }
    }
    return true;
}

// Whether bouton, floating over page, leaves every filled cell of the lists
// and tables of the scrolling body clear (the part of each the body shows).
// A failure names the covered text.
inline bool rienSousLeBouton(QWidget *page, const QWidget *bouton, const QAbstractScrollArea *defilement)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QRect b(bouton->mapTo(page, QPoint()), bouton->size());
    const QRect vue(defilement->viewport()->mapTo(page, QPoint()), defilement->viewport()->size());
    for (const QAbstractItemView *v : defilement->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *m = v->model();
        if (!v->isVisible() || !m)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                const QRect cellule = v->visualRect(i);
                if (!cellule.isValid() || i.data().toString().isEmpty())
                    continue;
                if ((QRect(v->viewport()->mapTo(page, cellule.topLeft()), cellule.size()) & vue).intersects(b)) {
                    qWarning() << "sous le bouton :" << i.data().toString() << b;
                    return false;
                }
            }
    }
    return true;
}

// The window w shown at the smallest size the application allows, pictured
// as <nom>_400x600, then given its size back: gives whether nothing
// scrolls sideways.
inline bool aLaPlusPetiteTaille(QWidget *w, const QString &nom)
{
    const QSize avant = w->size();
    w->resize(400, 600);
    QTest::qWait(30);
    const bool ok = sansDefilementLateral(w);
    capturer(w, nom + QStringLiteral("_400x600"));
    w->resize(avant);
    QTest::qWait(30);
    return ok;
}

// How a treasurer may see a page: in a desktop window and in the smallest
// window the application allows, in the light and the dark palette. f
// shows the page at that size (its pictures take the suffix); the light
// palette is put back after.
inline void pourChaqueAffichage(const std::function<void(QSize taille, const QString &suffixe)> &f)
{
    for (const QString &cle : {QStringLiteral("clair"), QStringLiteral("sombre")}) {
        theme::pal = theme::palettes().value(cle);
        ui::appliquerStyle(theme::pal, 1.0);
        // (400 × 600: NuvraApp::tailleMinimum, the smallest window.)
        for (const QSize taille : {QSize(1280, 800), QSize(400, 600)})
            f(taille, QStringLiteral("_%1_%2x%3").arg(cle).arg(taille.width()).arg(taille.height()));
    }
    theme::pal = theme::palettes().value(QStringLiteral("clair"));
    ui::appliquerStyle(theme::pal, 1.0);
}

// A window as the application has one: a navigator over a root page with
// its message area, shown at taille; a page given is pushed over the root.
struct Fenetre
{
    ui::Navigateur nav;
    ui::Page *racine = new ui::Page;
    ui::ZoneMessages *zone;

    explicit Fenetre(ui::Page *page = nullptr, QSize taille = {1100, 720}, Annonces annonces = Annonces::non)
    {
        nav.definirRacine(racine);
        zone = zoneMessages(&nav, annonces);
        if (page)
            nav.empiler(page);
        montrer(&nav, taille);
    }
    // Pushes page over what is shown and lets its first load run.
    template<class P> P *ouvrir(P *page)
    {
        nav.empiler(page);
        QTest::qWait(10);
        return page;
    }
    ui::Page *courante() const { return nav.courante(); }
    QStringList messages() const { return pages::messages(const_cast<ui::Navigateur *>(&nav)); }
};

// How a treasurer sees a page on a desktop: a laptop's 1280 × 800 and a
// 1920 × 1080 screen, in the light and the dark palette. f shows the page at
// that size (its pictures take the suffix); the light palette is put back
// after.
inline void pourChaqueGrandeTaille(const std::function<void(QSize taille, const QString &suffixe)> &f)
{
    for (const QString &cle : {QStringLiteral("clair"), QStringLiteral("sombre")}) {
        theme::pal = theme::palettes().value(cle);
        ui::appliquerStyle(theme::pal, 1.0);
        theme::redessinerTout();
        for (const QSize taille : {QSize(1280, 800), QSize(1920, 1080)}) {
            f(taille, QStringLiteral("_%1_%2x%3").arg(cle).arg(taille.width()).arg(taille.height()));
        }
    }
    theme::pal = theme::palettes().value(QStringLiteral("clair"));
    ui::appliquerStyle(theme::pal, 1.0);
    theme::redessinerTout();
}

} // namespace pages
