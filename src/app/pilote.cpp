#include "app/pilote.h"
#include "platform/ui/messages.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// "text#n": the text and n (1 when the argument names no rank), for the n-th
// of several like fields, buttons or rows from the top of the window.
std::pair<QString, int> avecRang(const QString &argument)
{
    if (const qsizetype diese = argument.lastIndexOf(QLatin1Char('#')); diese > 0) {
        bool nombre = false;
        const int n = argument.mid(diese + 1).toInt(&nombre);
        if (nombre && n > 0)
            return {argument.left(diese), n};
    }
    return {argument, 1};
}

class Pilote : public QObject
{
public:
    explicit Pilote(QWidget *fenetre) : QObject(fenetre), m_fenetre(fenetre)
    {
        m_lecteur = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_lecteur, &QSocketNotifier::activated, this, &Pilote::lire);
        m_attente.setInterval(50);
        connect(&m_attente, &QTimer::timeout, this, &Pilote::verifierAttente);
    }

private:
    void repondre(const QByteArray &ligne)
    {
        std::fwrite(ligne.constData(), 1, size_t(ligne.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    void lire()
    {
        char tampon[4096];
        const ssize_t n = ::read(STDIN_FILENO, tampon, sizeof tampon);
        if (n <= 0) {
            m_lecteur->setEnabled(false);
            return;
        }
        m_tampon.append(tampon, n);
        executerSuivantes();
    }

    void executerSuivantes()
    {
        while (!m_attente.isActive()) {
            const qsizetype fin = m_tampon.indexOf('\n');
            if (fin < 0)
                return;
            const QString ligne = QString::fromUtf8(m_tampon.left(fin)).trimmed();
            m_tampon.remove(0, fin + 1);
            if (!ligne.isEmpty())
                executer(ligne);
        }
    }

    QList<QWidget *> montres() const
    {
        QList<QWidget *> r;
        for (QWidget *w : QApplication::allWidgets())
            if (w->isVisible() && w->window()->isVisible())
                r << w;
        return r;
    }

    // What a person can reach: the open dialog's widgets when one is open.
    QList<QWidget *> atteignables() const
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return montres();
        QList<QWidget *> r;
        for (QWidget *w : montres())
            if (w->window() == modal)
                r << w;
        return r;
    }

    // A button's or label's text as read: without its mnemonic marks.
    static QString lu(QString texte)
    {
        texte.replace(QLatin1String("&&"), QLatin1String("\x01"));
        texte.remove(QLatin1Char('&'));
        texte.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return texte;
    }

    // Whether the field is the one labelled champ: its placeholder, its
    // accessible name, or a shown label that names it.
    bool nomme(QWidget *champ, const QString &placeholder, const QString &nom) const
    {
        if (placeholder == nom || champ->accessibleName() == nom)
            return true;
        for (QWidget *w : montres())
            if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy() == champ && lu(l->text()) == nom)
                return true;
        return false;
    }

    // Types valeur into the field labelled champ as a person would (the
    // field's edit signals fire); false when there is no such field.
    bool saisir(const QString &nomChamp, const QString &valeur)
    {
        // "name#n": the n-th field so named, from the top of the window
        // (one per member in a meeting's rows).
        auto [champ, rang] = avecRang(nomChamp);
        for (QWidget *w : enOrdre(atteignables())) {
            if (auto *e = qobject_cast<QLineEdit *>(w);
                e && !e->isReadOnly() && nomme(e, e->placeholderText(), champ) && --rang == 0) {
                e->selectAll();
                e->insert(valeur);
                if (e->text() != valeur)
                    e->setText(valeur);
                return true;
            }
            if (auto *t = qobject_cast<QPlainTextEdit *>(w);
                t && !t->isReadOnly() && nomme(t, t->placeholderText(), champ) && --rang == 0) {
                t->selectAll();
                t->insertPlainText(valeur);
                return true;
            }
            // A date field named so: given the focus and typed into key by
            // key, as a person would, left as it is (a day that does not
            // exist too: the field says so once it is left).
            if (auto *d = qobject_cast<QDateEdit *>(w);
                d && d->isEnabled() && nomme(d, QString(), champ) && --rang == 0) {
                taper(d, valeur);
                return true;
            }
            // A calendar by its name: a day as day/month/year.
            if (auto *c = qobject_cast<QCalendarWidget *>(w);
                c && (c->objectName() == champ || c->accessibleName() == champ) && --rang == 0) {
                const QDate jour = QDate::fromString(valeur, QStringLiteral("dd/MM/yyyy"));
                if (!jour.isValid())
                    return false;
                c->setSelectedDate(jour);
                return true;
            }
        }
        return false;
    }

    // Gives w the focus and types texte into it, one key a character.
    static void taper(QWidget *w, const QString &texte)
    {
        w->setFocus(Qt::OtherFocusReason);
        QPointer<QWidget> garde(w);
        for (const QChar c : texte) {
            // The key of a printable Latin character is its capital's code.
            const int touche = c.toUpper().unicode();
            QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, QString(c));
            QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, QString(c));
            if (!garde)
                return;
            QApplication::sendEvent(w, &appui);
            QApplication::sendEvent(w, &relache);
        }
    }

    // Widgets as a person reads them: from the top of their window, then
    // from the left (the application's list of widgets has no order).
    static QList<QWidget *> enOrdre(QList<QWidget *> liste)
    {
        std::stable_sort(liste.begin(), liste.end(), [](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapTo(a->window(), QPoint(0, 0));
            const QPoint pb = b->mapTo(b->window(), QPoint(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return liste;
    }

    // Chooses the entry containing texte in the shown drop-down labelled
    // champ, as a person picking it would (its change signals fire).
    bool choisir(const QString &champ, const QString &texte)
    {
        for (QWidget *w : enOrdre(atteignables())) {
            auto *c = qobject_cast<QComboBox *>(w);
            if (!c || !c->isEnabled()
                || !nomme(c, c->lineEdit() ? c->lineEdit()->placeholderText() : c->placeholderText(), champ))
                continue;
            for (int i = 0; i < c->count(); ++i)
                if (c->itemText(i).contains(texte)) {
                    c->setCurrentIndex(i);
                    emit c->activated(i);
                    return true;
                }
        }
        return false;
    }

    // The shown texts of the smallest group (card, row, box) that holds the
    // label starting with that text with other texts, in reading order,
    // joined by " | "; empty when no such label is shown.
    QString texteDuGroupe(const QString &texte) const
    {
        // The label of exactly that text first, else the first one from the
        // top that starts with it.
        QList<QLabel *> exacts, debuts;
        for (QWidget *w : enOrdre(montres()))
            if (auto *l = qobject_cast<QLabel *>(w); l && lu(l->text()).startsWith(texte))
                (lu(l->text()) == texte ? exacts : debuts) << l;
        for (QLabel *l : exacts + debuts) {
            for (QWidget *groupe = l->parentWidget(); groupe; groupe = groupe->parentWidget()) {
                QStringList textes;
                for (QWidget *e : enOrdre(groupe->findChildren<QWidget *>()))
                    if (e->isVisible()) {
                        if (auto *t = qobject_cast<QLabel *>(e); t && !t->text().isEmpty())
                            textes << lu(t->text());
                        else if (auto *le = qobject_cast<QLineEdit *>(e); le && !le->text().isEmpty())
                            textes << le->text();
                    }
                if (textes.size() > 1)
                    return textes.join(QStringLiteral(" | "));
            }
        }
        return QString();
    }

    // The n-th shown, enabled button of that text (its first line) or
    // tooltip, from the top of the window; null when there is none.
    QAbstractButton *bouton(const QString &texte, int rang) const
    {
        for (QWidget *w : enOrdre(atteignables()))
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isEnabled()
                && (lu(b->text()) == texte || lu(b->text()).section(QLatin1Char('\n'), 0, 0) == texte
                    || b->toolTip() == texte)
                && --rang == 0)
                return b;
        return nullptr;
    }

    // Chooses the entry of that text in the open menu, as Enter on it would.
    static bool choisirDansMenu(QMenu *menu, const QString &texte)
    {
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && lu(a->text()) == texte) {
                menu->setActiveAction(a);
                QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &entree);
                return true;
            }
        return false;
    }

    // Double-clicks the first row of a shown list or table that has a cell
    // containing texte.
    bool ouvrirLigne(const QString &texte)
    {
        for (QWidget *w : atteignables()) {
            auto *vue = qobject_cast<QAbstractItemView *>(w);
            if (!vue || !vue->model())
                continue;
            const QAbstractItemModel *m = vue->model();
            for (int r = 0; r < m->rowCount(vue->rootIndex()); ++r)
                for (int c = 0; c < m->columnCount(vue->rootIndex()); ++c) {
                    const QModelIndex i = m->index(r, c, vue->rootIndex());
                    if (!m->data(i, Qt::DisplayRole).toString().contains(texte))
                        continue;
                    vue->scrollTo(i);
                    const QRect rect = vue->visualRect(i);
                    if (!rect.isValid())
                        continue;
                    QWidget *zone = vue->viewport();
                    const QPointF centre = QRectF(rect).center();
                    const QPointF global = zone->mapToGlobal(centre);
                    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                        const bool relache = type == QEvent::MouseButtonRelease;
                        QMouseEvent e(type, centre, global, Qt::LeftButton, relache ? Qt::NoButton : Qt::LeftButton,
                            Qt::NoModifier);
                        QApplication::sendEvent(zone, &e);
                    }
                    return true;
                }
        }
        return false;
    }

    // The shown text of the first row of a shown list or table that has a
    // cell containing texte: its cells as the view gives them (a statement's
    // row joins its cells with "|"); empty when there is none.
    QString texteDeLigne(const QString &argument) const
    {
        // "text#n": the n-th such row, views from the top of the window
        // (a name in a summary and again in the detail below).
        auto [texte, rang] = avecRang(argument);
        for (QWidget *w : enOrdre(montres())) {
            auto *vue = qobject_cast<QAbstractItemView *>(w);
            // A table's headers are views of its own model: its rows are
            // counted once.
            if (!vue || !vue->model() || qobject_cast<QHeaderView *>(vue))
                continue;
            const QAbstractItemModel *m = vue->model();
            for (int r = 0; r < m->rowCount(vue->rootIndex()); ++r) {
                QStringList cellules;
                bool trouve = false;
                for (int c = 0; c < m->columnCount(vue->rootIndex()); ++c) {
                    const QString t = m->data(m->index(r, c, vue->rootIndex()), Qt::DisplayRole).toString();
                    trouve = trouve || t.contains(texte);
                    cellules << t;
                }
                if (trouve && --rang == 0)
                    return cellules.join(QStringLiteral(" | "));
            }
        }
        return QString();
    }

    // The first line starting with texte of the accessible name of a shown
    // widget, from the top of the window: what a screen reader says of rows
    // a widget paints itself; empty when there is none.
    QString ligneAnnoncee(const QString &texte) const
    {
        for (QWidget *w : enOrdre(montres()))
            for (const QString &l : w->accessibleName().split(QLatin1Char('\n')))
                if (l.startsWith(texte))
                    return l;
        return QString();
    }

    // Chooses the tab of that text in a shown tab bar, as a click on it would.
    bool choisirOnglet(const QString &texte)
    {
        for (QWidget *w : atteignables())
            if (auto *barre = qobject_cast<QTabBar *>(w))
                for (int i = 0; i < barre->count(); ++i)
                    if (lu(barre->tabText(i)) == texte && barre->isTabEnabled(i)) {
                        barre->setCurrentIndex(i);
                        return true;
                    }
        return false;
    }

    // annonces: also a text a widget paints itself and gives a screen reader
    // (a painted card's title); "attendre" takes it, "absent" does not, since
    // such a name can outlive what the widget draws.
    bool texteMontre(const QString &texte, bool annonces = false) const
    {
        for (QWidget *w : montres()) {
            if (annonces && w->accessibleName().split(QLatin1Char('\n')).contains(texte))
                return true;
            if (auto *l = qobject_cast<QLabel *>(w); l && l->text().contains(texte))
                return true;
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().contains(texte))
                return true;
            if (w->isWindow() && w->windowTitle().contains(texte))
                return true;
            // An empty field shows its placeholder.
            if (auto *e = qobject_cast<QLineEdit *>(w);
                e && e->text().isEmpty() && e->placeholderText().contains(texte))
                return true;
            if (auto *vue = qobject_cast<QAbstractItemView *>(w); vue && vue->model()) {
                const QAbstractItemModel *m = vue->model();
                for (int r = 0; r < m->rowCount(vue->rootIndex()); ++r)
                    for (int c = 0; c < m->columnCount(vue->rootIndex()); ++c)
                        if (m->data(m->index(r, c, vue->rootIndex()), Qt::DisplayRole).toString().contains(texte))
                            return true;
            }
        }
        return false;
    }

    void executer(const QString &ligne)
    {
        const qsizetype espace = ligne.indexOf(QLatin1Char(' '));
        const QString commande = espace < 0 ? ligne : ligne.left(espace);
        const QString argument = espace < 0 ? QString() : ligne.mid(espace + 1);
        if (commande == QLatin1String("attendre")) {
            attendre([this, argument] { return texteMontre(argument, true); }, "echec absent");
        } else if (commande == QLatin1String("absent")) {
            repondre(texteMontre(argument) ? "echec present" : "ok");
        } else if (commande == QLatin1String("saisir")) {
            const QString champ = argument.section(QLatin1Char('|'), 0, 0);
            const QString valeur = argument.section(QLatin1Char('|'), 1);
            repondre(saisir(champ, valeur) ? "ok" : "echec champ");
        } else if (commande == QLatin1String("choisir")) {
            const QString champ = argument.section(QLatin1Char('|'), 0, 0);
            const QString entree = argument.section(QLatin1Char('|'), 1);
            // The entries may still be loading: they are waited for.
            attendre([this, champ, entree] { return choisir(champ, entree); }, "echec liste");
        } else if (commande == QLatin1String("lire")) {
            // Waited for: the page may still be coming.
            attendre([this, argument] { return !texteDuGroupe(argument).isEmpty(); }, "echec absent",
                [this, argument] { repondre("ok " + texteDuGroupe(argument).toUtf8()); });
        } else if (commande == QLatin1String("rangee")) {
            attendre([this, argument] { return !texteDeLigne(argument).isEmpty(); }, "echec absent",
                [this, argument] { repondre("ok " + texteDeLigne(argument).toUtf8()); });
        } else if (commande == QLatin1String("annonce")) {
            attendre([this, argument] { return !ligneAnnoncee(argument).isEmpty(); }, "echec absent",
                [this, argument] { repondre("ok " + ligneAnnoncee(argument).toUtf8()); });
        } else if (commande == QLatin1String("onglet")) {
            // The page may still be loading: its tabs are waited for.
            attendre([this, argument] { return choisirOnglet(argument); }, "echec onglet");
        } else if (commande == QLatin1String("touche")) {
            const QKeySequence sequence(argument);
            // The widget with the focus; in a window the system has not
            // made active (offscreen), the one its window gave the focus.
            QWidget *cible = QApplication::focusWidget();
            if (QWidget *f = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_fenetre.data();
                !cible && f)
                cible = f->focusWidget() ? f->focusWidget() : f;
            if (sequence.isEmpty() || !cible) {
                repondre("echec touche");
                return;
            }
            const QKeyCombination k = sequence[0];
            QKeyEvent appui(QEvent::KeyPress, k.key(), k.keyboardModifiers());
            QKeyEvent relache(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
            QApplication::sendEvent(cible, &appui);
            QApplication::sendEvent(cible, &relache);
            repondre("ok");
        } else if (commande == QLatin1String("ligne")) {
            // The list may still be loading: its row is waited for.
            attendre([this, argument] { return ouvrirLigne(argument); }, "echec ligne");
        } else if (commande == QLatin1String("cliquer")) {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                if (choisirDansMenu(menu, argument)) {
                    repondre("ok");
                } else {
                    // The entries offered, to tell what was there instead.
                    QStringList entrees;
                    for (QAction *a : menu->actions())
                        entrees << lu(a->text());
                    repondre("echec entree : " + entrees.join(QStringLiteral(" | ")).toUtf8());
                }
                return;
            }
            // The page may still be coming (a tap opens the group, which
            // loads first): its button is waited for, as a person would.
            // "text#n": the n-th such button from the top of the window (one
            // per member in a meeting's rows).
            auto [texte, rang] = avecRang(argument);
            attendre(
                [this, texte, rang] {
                    if (!bouton(texte, rang))
                        return false;
                    // Answered first: a button that opens a menu stays in its
                    // click until an entry is chosen by the next command. The
                    // button is looked for again when the click comes: a page
                    // drawn again meanwhile (its data came back from the
                    // server) has put a new one in its place, which a person
                    // would press.
                    QMetaObject::invokeMethod(
                        this,
                        [this, texte, rang, vu = QPointer<QAbstractButton>(bouton(texte, rang))] {
                            livrerClic(texte, rang, vu, QDeadlineTimer(kAttenteMs));
                        },
                        Qt::QueuedConnection);
                    return true;
                },
                "echec bouton");
        } else if (commande == QLatin1String("toucher")) {
            // A list refreshed from the server may bring the label a moment
            // later: it is waited for.
            attendre(
                [this, argument] {
                    for (QWidget *w : montres())
                        if (auto *l = qobject_cast<QLabel *>(w); l && l->text() == argument) {
                            // Pressed and released on the label: the card under it
                            // receives the tap the label lets through.
                            const QPointF centre = QRectF(l->rect()).center();
                            const QPointF global = l->mapToGlobal(centre);
                            QMouseEvent appui(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
                            QMouseEvent relache(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
                            QPointer<QLabel> garde(l);
                            QApplication::sendEvent(l, &appui);
                            if (garde)
                                QApplication::sendEvent(l, &relache);
                            return true;
                        }
                    return false;
                },
                "echec texte");
        } else if (commande == QLatin1String("capture")) {
            // A page sliding in or rows rising into place are pictured once
            // they stand still, however slowly the machine draws them.
            attendre(
                [this] {
                    QWidget *f =
                        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_fenetre.data();
                    return f && !anime(f);
                },
                "echec animation",
                [this, argument] {
                    QWidget *f =
                        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_fenetre.data();
                    repondre(f && f->grab().save(argument) ? "ok" : "echec capture");
                });
        } else if (commande == QLatin1String("taille")) {
            const int l = argument.section(QLatin1Char('x'), 0, 0).toInt();
            const int h = argument.section(QLatin1Char('x'), 1).toInt();
            if (!m_fenetre || l <= 0 || h <= 0) {
                repondre("echec taille");
                return;
            }
            m_fenetre->showNormal();
            m_fenetre->resize(l, h);
            repondre("ok");
        } else if (commande == QLatin1String("quitter")) {
            repondre("ok");
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else {
            repondre("echec commande");
        }
    }

    // Whether an animation of a finite length runs inside the window.
    static bool anime(QWidget *fenetre)
    {
        for (const QAbstractAnimation *a : fenetre->findChildren<QAbstractAnimation *>())
            if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
                return true;
        return false;
    }

    // Answers once fait() holds (or runs apres, which answers), checked
    // every 50 ms for a minute: a loaded machine may take many seconds to
    // load and draw a page, and a test waits for what it needs, never for
    // a time. The next commands wait meanwhile.
    void attendre(std::function<bool()> fait, const QByteArray &echec, std::function<void()> apres = {})
    {
        m_fait = std::move(fait);
        m_apres = std::move(apres);
        m_echec = echec;
        m_fin = QDeadlineTimer(kAttenteMs);
        m_attente.start();
        verifierAttente();
    }

    void verifierAttente()
    {
        if (m_fait()) {
            m_attente.stop();
            if (m_apres)
                m_apres();
            else
                repondre("ok");
        } else if (m_fin.hasExpired()) {
            m_attente.stop();
            repondre(m_echec);
        } else {
            return;
        }
        QTimer::singleShot(0, this, &Pilote::executerSuivantes);
    }

    static constexpr int kAttenteMs = 60000;

    // A click already answered goes to the button of its text when it lands.
    // When none is shown then, the page is being drawn again (a reload
    // replaces its tab bar, whose new buttons are shown by a queued call) or
    // the page closing over it is still drawn: the click waits for the button
    // rather than being lost, and at the end of a wait the one seen when the
    // command was read takes it if it still exists.
    void livrerClic(const QString &texte, int rang, QPointer<QAbstractButton> vu, QDeadlineTimer fin)
    {
        // A click given without a press still is the person's gesture.
        ui::ZoneMessages::geste();
        if (QAbstractButton *b = bouton(texte, rang)) {
            b->click();
        } else if (vu && vu->isVisible() && vu->isEnabled()) {
            vu->click();
        } else if (fin.hasExpired()) {
            if (vu)
                vu->click();
        } else {
            QTimer::singleShot(10, this, [this, texte, rang, vu, fin] { livrerClic(texte, rang, vu, fin); });
        }
    }

    QPointer<QWidget> m_fenetre;
    QSocketNotifier *m_lecteur;
    QByteArray m_tampon;
    QTimer m_attente;
    std::function<bool()> m_fait;
    std::function<void()> m_apres;
    QByteArray m_echec;
    QDeadlineTimer m_fin;
};

} // namespace

void pilote::demarrer(QWidget *fenetre)
{
    new Pilote(fenetre);
}

namespace {
// The window's own paint event comes first in a repaint; its children are
// drawn in the same pass, so a quit posted from it runs once all is drawn.
class FinApresAffichage : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *objet, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_fini) {
            m_fini = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(objet, e);
    }

private:
    bool m_fini = false;
};
} // namespace

void pilote::quitterApresAffichage(QWidget *fenetre)
{
    fenetre->installEventFilter(new FinApresAffichage(fenetre));
}
