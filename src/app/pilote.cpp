#include "app/pilote.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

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
    bool saisir(const QString &champ, const QString &valeur)
    {
        for (QWidget *w : atteignables()) {
            if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->isReadOnly() && nomme(e, e->placeholderText(), champ)) {
                e->selectAll();
                e->insert(valeur);
                if (e->text() != valeur)
                    e->setText(valeur);
                return true;
            }
            if (auto *t = qobject_cast<QPlainTextEdit *>(w); t && !t->isReadOnly() && nomme(t, t->placeholderText(), champ)) {
                t->selectAll();
                t->insertPlainText(valeur);
                return true;
            }
        }
        return false;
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

    bool texteMontre(const QString &texte) const
    {
        for (QWidget *w : montres()) {
            if (auto *l = qobject_cast<QLabel *>(w); l && l->text().contains(texte))
                return true;
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().contains(texte))
                return true;
            if (w->isWindow() && w->windowTitle().contains(texte))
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
            attendre([this, argument] { return texteMontre(argument); }, "echec absent");
        } else if (commande == QLatin1String("absent")) {
            repondre(texteMontre(argument) ? "echec present" : "ok");
        } else if (commande == QLatin1String("saisir")) {
            const QString champ = argument.section(QLatin1Char('|'), 0, 0);
            const QString valeur = argument.section(QLatin1Char('|'), 1);
            repondre(saisir(champ, valeur) ? "ok" : "echec champ");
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
            attendre(
                [this, argument] {
                    for (QWidget *w : atteignables())
                        if (auto *b = qobject_cast<QAbstractButton *>(w);
                            b && b->isEnabled() && (lu(b->text()) == argument || b->toolTip() == argument)) {
                            // Answered first: a button that opens a menu stays
                            // in its click until an entry is chosen by the next
                            // command.
                            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
                            return true;
                        }
                    return false;
                },
                "echec bouton");
        } else if (commande == QLatin1String("toucher")) {
            for (QWidget *w : montres())
                if (auto *l = qobject_cast<QLabel *>(w); l && l->text() == argument) {
                    // Pressed and released on the label: the card under it
                    // receives the tap the label lets through.
                    const QPointF centre = QRectF(l->rect()).center();
                    const QPointF global = l->mapToGlobal(centre);
                    QMouseEvent appui(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    QMouseEvent relache(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(l, &appui);
                    QApplication::sendEvent(l, &relache);
                    repondre("ok");
                    return;
                }
            repondre("echec texte");
        } else if (commande == QLatin1String("capture")) {
            // A page sliding in or rows rising into place are pictured once
            // they stand still, however slowly the machine draws them.
            attendre(
                [this] {
                    QWidget *f = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_fenetre.data();
                    return f && !anime(f);
                },
                "echec animation",
                [this, argument] {
                    QWidget *f = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_fenetre.data();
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

void pilote::demarrer(QWidget *fenetre) { new Pilote(fenetre); }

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

void pilote::quitterApresAffichage(QWidget *fenetre) { fenetre->installEventFilter(new FinApresAffichage(fenetre)); }
