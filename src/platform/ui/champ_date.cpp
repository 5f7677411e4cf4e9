#include "platform/ui/champ_date.h"

#include "base/date_saisie.h"
#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ui {

namespace {

QLocale francais()
{
    return QLocale(QLocale::French, QLocale::France);
}

// A character typed goes into the text the field reads once it is left:
// digits and separators make a date, anything else printable is kept too,
// to be refused with why ("abc" is not a date), never dropped or handed to
// the toolkit, whose reading would put back the day from before.
bool caractereTape(const QString &t)
{
    return t.size() == 1 && t.front().isPrint();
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
            if (auto *c = qobject_cast<QCalendarWidget *>(w))
                c->setDateEditEnabled(false);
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
    // The text is checked here, not by the toolkit's validator: that one
    // puts a day of its own in the place of one that does not exist
    // ("31/02/2026" shown as "28/02/2026") whenever the text is set.
    lineEdit()->setValidator(nullptr);
    // A day chosen otherwise (arrows, wheel, calendar) takes the place of a
    // refused text; the field's own reading of Enter says the day it kept
    // again, which changes nothing.
    connect(this, &QDateEdit::dateChanged, this, [this](QDate j) {
        if (!m_raison.isEmpty() && j != m_jourAuRefus)
            accepter();
    });
}

std::optional<QDate> ChampDate::jour()
{
    conclure(true);
    if (!m_raison.isEmpty())
        return std::nullopt;
    return date();
}

std::optional<date_saisie::Refus> ChampDate::refus() const
{
    if (m_raison.isEmpty())
        return std::nullopt;
    return date_saisie::Refus{m_refuse, m_raison};
}

void ChampDate::saisir(const QString &texte)
{
    m_saisieLibre = true;
    m_saisie = texte;
    conclure(true);
}

void ChampDate::prendre(const QDate &jour)
{
    m_saisieLibre = false;
    m_saisie.clear();
    setDate(jour);
    // The same day as the one kept when a text was refused sends no change:
    // the refusal is dropped all the same, the day was chosen.
    accepter();
}

QWidget *ChampDate::avecRaison()
{
    auto *bloc = new QWidget(parentWidget());
    auto *l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(this);
    m_ligne = texte(Role::PetiteNote, QString(), bloc, theme::bord());
    m_ligne->setObjectName(QStringLiteral("raisonDate"));
    l->addWidget(m_ligne);
    montrerEtat();
    return bloc;
}

std::optional<QString> ChampDate::refusDe(const QList<ChampDate *> &champs)
{
    for (ChampDate *c : champs)
        if (c && !c->jour())
            return c->raisonRefus();
    return std::nullopt;
}

QString ChampDate::textFromDateTime(const QDateTime &dt) const
{
    if (!m_raison.isEmpty())
        return m_refuse;
    return QDateEdit::textFromDateTime(dt);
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
    QLineEdit *l = lineEdit();
    const bool toutChoisi = l->hasSelectedText() && l->selectedText() == l->text();
    if (!modificateur && caractereTape(e->text())) {
        if (!m_saisieLibre || toutChoisi) {
            m_saisieLibre = true;
            m_saisie.clear();
        }
        if (m_saisie.size() < 12)
            m_saisie += e->text();
        retirerRefus();
        montrerSaisie();
        e->accept();
        return;
    }
    // A refused text is mended where it stands.
    if ((m_saisieLibre || !m_raison.isEmpty()) && (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)) {
        if (!m_saisieLibre) {
            m_saisieLibre = true;
            m_saisie = m_refuse;
        }
        if (toutChoisi)
            m_saisie.clear();
        else
            m_saisie.chop(1);
        retirerRefus();
        montrerSaisie();
        e->accept();
        return;
    }
    // Escape drops what was typed or refused: the last day taken comes back.
    if (e->key() == Qt::Key_Escape && (m_saisieLibre || !m_raison.isEmpty())) {
        m_saisieLibre = true;
        conclure(false);
    } else if (m_saisieLibre && e->key() != Qt::Key_Shift) {
        // Any other key reads the typed date first, then does its own work.
        conclure(true);
    }
    // Enter over a refused text goes on to the form (its main action
    // refuses it), without the field's own reading of its text, which
    // would put a day of its own choosing in its place.
    if (!m_raison.isEmpty() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->ignore();
        return;
    }
    QDateEdit::keyPressEvent(e);
}

QString ChampDate::raisonDe(const QString &texte) const
{
    const std::optional<QDate> d = date_saisie::lire(texte);
    const auto texteJour = [this](const QDate &j) { return QDateEdit::textFromDateTime(j.startOfDay()); };
    if (!d)
        return date_saisie::raison(texte).value_or(QString());
    if (*d > maximumDate())
        return QStringLiteral("Date trop tardive : au plus tard le ") + texteJour(maximumDate()) + QLatin1Char('.');
    if (*d < minimumDate())
        return QStringLiteral("Date trop ancienne : au plus tôt le ") + texteJour(minimumDate()) + QLatin1Char('.');
    return {};
}

void ChampDate::conclure(bool garder)
{
    if (!m_saisieLibre)
        return;
    m_saisieLibre = false;
    const QString saisie = std::exchange(m_saisie, QString());
    // Escape, or all of it erased: the day kept shows again.
    if (!garder || saisie.trimmed().isEmpty()) {
        accepter();
        return;
    }
    if (const QString raison = raisonDe(saisie); !raison.isEmpty()) {
        refuser(saisie, raison);
        return;
    }
    const bool etaitRefuse = !m_raison.isEmpty();
    m_raison.clear();
    m_refuse.clear();
    setDate(*date_saisie::lire(saisie));
    montrerEtat();
    if (etaitRefuse)
        emit refusChange();
}

void ChampDate::refuser(const QString &texte, const QString &raison)
{
    m_refuse = texte;
    m_raison = raison;
    m_jourAuRefus = date();
    montrerEtat();
    emit refusChange();
}

void ChampDate::accepter()
{
    const bool etaitRefuse = !m_raison.isEmpty();
    m_raison.clear();
    m_refuse.clear();
    montrerEtat();
    if (etaitRefuse)
        emit refusChange();
}

// A text typed again over a refused one is not judged until the field is
// left: the refusal goes with its frame and line, and a form offers its
// action again (a click on it reads the new text as the field loses the
// focus; a button left disabled would swallow that click).
void ChampDate::retirerRefus()
{
    if (m_raison.isEmpty())
        return;
    m_raison.clear();
    m_refuse.clear();
    montrerEtat();
    emit refusChange();
}

// The text (the refused one, or the day's), the field's error look and the
// line under it.
void ChampDate::montrerEtat()
{
    {
        const QSignalBlocker bloque(lineEdit());
        lineEdit()->setText(textFromDateTime(dateTime()));
    }
    const bool refuse = !m_raison.isEmpty();
    if (property("erreur").toBool() != refuse)
        definirPropriete(this, "erreur", refuse);
    setToolTip(m_raison);
    setAccessibleDescription(m_raison);
    if (!m_ligne)
        return;
    m_ligne->setText(m_raison);
    teinter(m_ligne, theme::bord());
    m_ligne->setVisible(refuse);
    // A dialog was sized before the line was there: it grows to show it.
    if (auto *dialogue = qobject_cast<QDialog *>(window()); refuse && dialogue && dialogue->isVisible()) {
        if (QLayout *l = dialogue->layout())
            l->activate();
        dialogue->resize(dialogue->size().expandedTo(dialogue->sizeHint()));
    }
}

bool ChampDate::focusNextPrevChild(bool suivant)
{
    // Tab leaves the field after a typed date or over a refused one,
    // instead of walking its parts.
    if (m_saisieLibre || !m_raison.isEmpty()) {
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
    // A refused text is taken whole: the first digit types it again.
    if (!m_raison.isEmpty())
        lineEdit()->selectAll();
}

void ChampDate::mousePressEvent(QMouseEvent *e)
{
    // The toolkit reads a press beside the text as one on a step button
    // (their parts share numbers with the calendar's): the day moved by
    // one under a click meant to type. Only the arrow opens the calendar.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QStyle::SubControl partie =
        style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, e->position().toPoint(), this);
    if (partie == QStyle::SC_ComboBoxArrow) {
        QDateEdit::mousePressEvent(e);
        return;
    }
    lineEdit()->setFocus(Qt::MouseFocusReason);
    e->accept();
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
