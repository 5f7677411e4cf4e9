/*
 * Runs a reading function on a line edit's text and shows the outcome around the field. Leaving
 * the field and a form's action both go through lire(), which hands the sentence to montrer(), and
 * typing over a refusal calls montrer() with an empty one. montrer() alone changes m_refus and the
 * display, so the two stay in step. The refusal line is optional: it exists once avecRaison(),
 * raisonSousLeChamp() or ligneRaison() has made it.
 */
#include "platform/ui/champ_lu.h"

#include "base/theme.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

namespace ui {

namespace {
// The key under which a field carries its reading, for de() to find again; a second reading
// installed on the same field takes the first one's place here.
const char *const kPropriete = "nuvraChampLu";
}

ChampLu::ChampLu(QLineEdit *champ, Lecture lecture) : QObject(champ), m_champ(champ), m_lecture(std::move(lecture))
{
    // Stored as a plain QObject pointer because de() asks the variant for exactly that type, then
    // casts.
    champ->setProperty(kPropriete, QVariant::fromValue(static_cast<QObject *>(this)));
    champ->installEventFilter(this);
    // Typing again over a refused text: judged once the field is left.
    connect(champ, &QLineEdit::textEdited, this, [this] {
        // textEdited comes from the person's edits only: a setText() from code leaves the refusal
        // shown until the next lire().
        if (!m_refus.isEmpty())
            montrer(QString());
    });
}

ChampLu *lireChamp(QLineEdit *champ, ChampLu::Lecture lecture)
{
    return new ChampLu(champ, std::move(lecture));
}

ChampLu *ChampLu::de(const QLineEdit *champ)
{
    return champ ? qobject_cast<ChampLu *>(champ->property(kPropriete).value<QObject *>()) : nullptr;
}

QString ChampLu::lire()
{
    if (!m_champ)
        return {};
    // Without a reading function, any text is taken.
    montrer(m_lecture ? m_lecture(m_champ->text()) : QString());
    return m_refus;
}

QString ChampLu::verifier(const QList<ChampLu *> &champs)
{
    QString premier;
    // The loop goes on after the first refusal so that each refused field gets its mark: outcomes
    // "", "A", "B" mark the last two fields and return "A".
    for (ChampLu *c : champs) {
        if (!c)
            continue;
        const QString r = c->lire();
        if (!r.isEmpty() && premier.isEmpty()) {
            premier = r;
            // Moving the focus can make the field that loses it read itself again through
            // eventFilter(), so a reading must bear being run twice on the same text.
            if (c->champ() && c->champ()->isVisible())
                c->champ()->setFocus(Qt::OtherFocusReason);
        }
    }
    return premier;
}

std::function<std::optional<QString>()> ChampLu::verificationDialogue(QList<ChampLu *> champs)
{
    // The returned function may outlive a field and its reading: a guarded pointer then turns
    // null, and verifier() passes over it.
    QList<QPointer<ChampLu>> gardes;
    for (ChampLu *c : champs)
        gardes << c;
    return [gardes]() -> std::optional<QString> {
        QList<ChampLu *> lus;
        for (const QPointer<ChampLu> &c : gardes)
            lus << c.data();
        // nullopt lets the dialog go on, while an empty string still holds it, without a sentence.
        if (verifier(lus).isEmpty())
            return std::nullopt;
        // Said under the field already: the dialog holds without saying it
        // a second time.
        for (ChampLu *c : std::as_const(lus))
            if (c && !c->refus().isEmpty())
                return c->raisonVisibleSousLeChamp() ? QString() : c->refus();
        return QString();
    };
}

bool ChampLu::eventFilter(QObject *o, QEvent *e)
{
    // The focus reason is not looked at: switching to another window counts as leaving the field.
    // The event then goes on to the field.
    if (o == m_champ && e->type() == QEvent::FocusOut)
        lire();
    return QObject::eventFilter(o, e);
}

QWidget *ChampLu::avecRaison()
{
    auto *bloc = new QWidget(m_champ->parentWidget());
    auto *l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    // This moves the field into the block, out of its former parent.
    l->addWidget(m_champ);
    l->addWidget(nouvelleLigne(bloc));
    return bloc;
}

QLabel *ChampLu::ligneRaison(QWidget *parent)
{
    return nouvelleLigne(parent);
}

QLabel *ChampLu::nouvelleLigne(QWidget *parent)
{
    // montrer() fills only the last line made, so one of the three ways of making it is used once
    // per field.
    m_ligne = texte(Role::PetiteNote, QString(), parent, theme::bord());
    m_ligne->setObjectName(QStringLiteral("raisonChamp"));
    m_ligne->setWordWrap(true);
    m_ligne->setVisible(false);
    return m_ligne;
}

namespace {

// The box layout under racine that holds w, and w's place in it.
QBoxLayout *boiteDe(QLayout *racine, QWidget *w, int &index)
{
    if (!racine)
        return nullptr;
    for (int i = 0; i < racine->count(); ++i) {
        QLayoutItem *item = racine->itemAt(i);
        if (item->widget() == w) {
            index = i;
            // Held by a grid or form layout, the field gives null here, and the callers' search
            // simply goes on. Only nested layouts are entered, not the layouts of child widgets.
            return qobject_cast<QBoxLayout *>(racine);
        }
        if (QBoxLayout *b = boiteDe(item->layout(), w, index))
            return b;
    }
    return nullptr;
}

} // namespace

ChampLu *ChampLu::raisonSousLeChamp()
{
    QWidget *parent = m_champ ? m_champ->parentWidget() : nullptr;
    int index = -1;
    // A field outside a box layout keeps its frame and tooltip only.
    if (QBoxLayout *b = parent ? boiteDe(parent->layout(), m_champ, index) : nullptr)
        b->insertWidget(index + 1, nouvelleLigne(parent));
    return this;
}

void ChampLu::montrer(const QString &refus)
{
    if (!m_champ)
        return;
    // Compared before m_refus is overwritten; the signal waits until the end, so a listener finds
    // refus() and the display already up to date.
    const bool change = refus != m_refus;
    m_refus = refus;
    const bool refuse = !refus.isEmpty();
    // An unset property reads as false, so a field never refused is not restyled for nothing.
    if (m_champ->property("erreur").toBool() != refuse)
        definirPropriete(m_champ, "erreur", refuse);
    m_champ->setToolTip(refus);
    m_champ->setAccessibleDescription(refus);
    if (m_ligne) {
        m_ligne->setText(refus);
        teinter(m_ligne, theme::bord());
        m_ligne->setVisible(refuse);
        // A dialog was sized before the line was there: it grows to show it.
        if (auto *dialogue = qobject_cast<QDialog *>(m_champ->window()); refuse && dialogue && dialogue->isVisible()) {
            // The layout is recomputed first, so that the size hint below counts the line just
            // shown.
            if (QLayout *dl = dialogue->layout())
                dl->activate();
            // Grows only: a 400 × 300 dialog with a hint of 380 × 320 becomes 400 × 320.
            dialogue->resize(dialogue->size().expandedTo(dialogue->sizeHint()));
        }
    }
    if (change)
        emit refusChange();
}

} // namespace ui
