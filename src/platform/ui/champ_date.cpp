#include "platform/ui/champ_date.h"

#include "base/date_saisie.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolTip>
#include <QWheelEvent>

namespace ui {

namespace {

QLocale francais()
{
    return QLocale(QLocale::French, QLocale::France);
}

bool caractereDate(const QString &t)
{
    return t.size() == 1 && date_saisie::enCours(t);
}

// A wheel over a field that does not have the focus goes on to what holds it
// (the page scrolls): ignored and stopped here, the application hands it to
// the parent. The field no longer takes the focus from the wheel either, or
// the first turn would give it the focus and change it all the same.
class ReglagesSaisie : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Polish: {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w)
                break;
            if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) {
                if (w->focusPolicy() == Qt::WheelFocus)
                    w->setFocusPolicy(Qt::StrongFocus);
            }
            if (qobject_cast<QCalendarWidget *>(w) || qobject_cast<QDateTimeEdit *>(w)) {
                if (w->locale() != francais())
                    w->setLocale(francais());
            }
            break;
        }
        case QEvent::Wheel: {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) && !w->hasFocus()) {
                e->ignore();
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }
};

} // namespace

ChampDate::ChampDate(QWidget *parent) : QDateEdit(parent)
{
    setLocale(francais());
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setFocusPolicy(Qt::StrongFocus);
}

// The typed text is kept apart and shown without the field's own part-by-part
// reading seeing it (its signals held): that reading would take "05" as the
// year being edited. The date is read once the typing is over.
void ChampDate::montrerSaisie()
{
    QLineEdit *l = lineEdit();
    const QSignalBlocker bloque(l);
    l->setText(m_saisie);
    l->setCursorPosition(int(m_saisie.size()));
    l->update();
}

void ChampDate::keyPressEvent(QKeyEvent *e)
{
    const bool modificateur = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!modificateur && caractereDate(e->text())) {
        QLineEdit *l = lineEdit();
        const bool toutChoisi = l->hasSelectedText() && l->selectedText() == l->text();
        if (!m_saisieLibre || toutChoisi) {
            m_saisieLibre = true;
            m_saisie.clear();
        }
        if (m_saisie.size() < 12)
            m_saisie += e->text();
        montrerSaisie();
        e->accept();
        return;
    }
    if (m_saisieLibre && (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)) {
        m_saisie.chop(1);
        montrerSaisie();
        e->accept();
        return;
    }
    // Any other key reads the typed date first (Escape drops it), then does
    // its own work.
    if (m_saisieLibre && e->key() != Qt::Key_Shift)
        conclure(e->key() != Qt::Key_Escape);
    QDateEdit::keyPressEvent(e);
}

void ChampDate::conclure(bool garder)
{
    if (!m_saisieLibre)
        return;
    m_saisieLibre = false;
    const auto d = garder ? date_saisie::lire(m_saisie) : std::nullopt;
    const bool dansBornes = d && *d >= minimumDate() && *d <= maximumDate();
    m_raison.clear();
    if (garder && !dansBornes && !m_saisie.trimmed().isEmpty()) {
        const auto texteJour = [this](const QDate &j) { return textFromDateTime(j.startOfDay()); };
        if (!d)
            m_raison = date_saisie::raison(m_saisie).value_or(QString());
        else if (*d > maximumDate())
            m_raison =
                QStringLiteral("Date trop tardive : au plus tard le ") + texteJour(maximumDate()) + QLatin1Char('.');
        else
            m_raison =
                QStringLiteral("Date trop ancienne : au plus tôt le ") + texteJour(minimumDate()) + QLatin1Char('.');
    }
    m_saisie.clear();
    const QDate jour = dansBornes ? *d : date();
    setDate(jour);
    lineEdit()->setText(textFromDateTime(jour.startOfDay()));
    if (!m_raison.isEmpty()) {
        // Said where the eye is, for as long as it takes to read it; the
        // date kept is shown in the field.
        QToolTip::showText(mapToGlobal(QPoint(0, height())), m_raison, this, QRect(), 8000);
        emit saisieRefusee(m_raison);
    }
}

bool ChampDate::focusNextPrevChild(bool suivant)
{
    // Tab leaves the field after a typed date, instead of walking its parts.
    if (m_saisieLibre) {
        conclure(true);
        return QWidget::focusNextPrevChild(suivant);
    }
    return QDateEdit::focusNextPrevChild(suivant);
}

void ChampDate::focusInEvent(QFocusEvent *e)
{
    m_saisieLibre = false;
    m_saisie.clear();
    QDateEdit::focusInEvent(e);
}

void ChampDate::focusOutEvent(QFocusEvent *e)
{
    conclure(true);
    QDateEdit::focusOutEvent(e);
}

void installerReglagesSaisie()
{
    static QPointer<ReglagesSaisie> filtre;
    if (!filtre)
        qApp->installEventFilter(filtre = new ReglagesSaisie(qApp));
}

} // namespace ui
