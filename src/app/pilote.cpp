#include "app/pilote.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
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

    bool texteMontre(const QString &texte) const
    {
        for (QWidget *w : montres()) {
            if (auto *l = qobject_cast<QLabel *>(w); l && l->text().contains(texte))
                return true;
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().contains(texte))
                return true;
            if (w->isWindow() && w->windowTitle().contains(texte))
                return true;
        }
        return false;
    }

    void executer(const QString &ligne)
    {
        const qsizetype espace = ligne.indexOf(QLatin1Char(' '));
        const QString commande = espace < 0 ? ligne : ligne.left(espace);
        const QString argument = espace < 0 ? QString() : ligne.mid(espace + 1);
        if (commande == QLatin1String("attendre")) {
            m_cherche = argument;
            m_fin = 300; // 15 s
            m_attente.start();
            verifierAttente();
        } else if (commande == QLatin1String("absent")) {
            repondre(texteMontre(argument) ? "echec present" : "ok");
        } else if (commande == QLatin1String("saisir")) {
            const QString champ = argument.section(QLatin1Char('|'), 0, 0);
            const QString valeur = argument.section(QLatin1Char('|'), 1);
            for (QWidget *w : atteignables())
                if (auto *e = qobject_cast<QLineEdit *>(w); e && e->placeholderText() == champ) {
                    e->setText(valeur);
                    repondre("ok");
                    return;
                }
            repondre("echec champ");
        } else if (commande == QLatin1String("cliquer")) {
            for (QWidget *w : atteignables())
                if (auto *b = qobject_cast<QAbstractButton *>(w);
                    b && b->isEnabled() && (b->text() == argument || b->toolTip() == argument)) {
                    b->click();
                    repondre("ok");
                    return;
                }
            repondre("echec bouton");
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
            QWidget *f = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_fenetre.data();
            repondre(f && f->grab().save(argument) ? "ok" : "echec capture");
        } else if (commande == QLatin1String("quitter")) {
            repondre("ok");
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else {
            repondre("echec commande");
        }
    }

    void verifierAttente()
    {
        if (texteMontre(m_cherche)) {
            m_attente.stop();
            repondre("ok");
        } else if (--m_fin <= 0) {
            m_attente.stop();
            repondre("echec absent");
        } else {
            return;
        }
        QTimer::singleShot(0, this, &Pilote::executerSuivantes);
    }

    QPointer<QWidget> m_fenetre;
    QSocketNotifier *m_lecteur;
    QByteArray m_tampon;
    QTimer m_attente;
    QString m_cherche;
    int m_fin = 0;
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
