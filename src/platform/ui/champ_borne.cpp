#include "platform/ui/champ_borne.h"

#include "base/bornes_textes.h"
#include "base/theme.h"
#include "platform/ui/style.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ui {

namespace {

// Where a change is: the text before and after share a start and an end;
// between them, what was put in (and what it replaced). Never between the
// two halves of a character.
struct Difference
{
    int debut = 0; // UTF-16 units kept at the start
    int fin = 0; // UTF-16 units kept at the end
};

Difference difference(const QString &avant, const QString &apres)
{
    Difference d;
    const int plusCourt = int(std::min(avant.size(), apres.size()));
    while (d.debut < plusCourt && avant[d.debut] == apres[d.debut])
        ++d.debut;
    if (d.debut > 0 && apres[d.debut - 1].isHighSurrogate())
        --d.debut;
    while (d.fin < plusCourt - d.debut && avant[avant.size() - 1 - d.fin] == apres[apres.size() - 1 - d.fin])
        ++d.fin;
    if (d.fin > 0 && apres[apres.size() - d.fin].isLowSurrogate())
        --d.fin;
    return d;
}

// What a change keeps of the text it put in, so that the whole holds at
// most plafond characters: (what is kept, characters left out).
std::pair<QString, int> garder(const QString &ajout, int autour, int plafond)
{
    const int place = std::max(0, plafond - autour);
    const QString garde = debutBorne(ajout, place);
    return {garde, caracteres(ajout) - caracteres(garde)};
}

// The one-line field's bound: a change that would go over it keeps the
// part of what was put in that fits, the cursor after it.
class Validateur : public QValidator
{
public:
    // Owned by the bound: a bound set again takes the old one away with it.
    explicit Validateur(QObject *borne) : QValidator(borne) {}
    // Something was left out, and the text kept.
    std::function<void(int, const QString &)> signaler;
    std::function<int()> plafond;
    QString avant;

    State validate(QString &texte, int &curseur) const override
    {
        const int limite = plafond();
        if (caracteres(texte) <= limite)
            return Acceptable;
        const Difference d = difference(avant, texte);
        const QString ajout = texte.mid(d.debut, texte.size() - d.debut - d.fin);
        const int autour = caracteres(texte) - caracteres(ajout);
        if (autour > limite) {
            // Not a change made at the cursor (a text set whole): its start.
            const QString garde = debutBorne(texte, limite);
            signaler(caracteres(texte) - caracteres(garde), garde);
            texte = garde;
            curseur = int(texte.size());
            return Acceptable;
        }
        const auto [garde, laisses] = garder(ajout, autour, limite);
        texte = texte.left(d.debut) + garde + texte.right(d.fin);
        curseur = d.debut + int(garde.size());
        signaler(laisses, texte);
        return Acceptable;
    }
};

QTextDocument *documentDe(QWidget *champ)
{
    if (auto *p = qobject_cast<QPlainTextEdit *>(champ))
        return p->document();
    if (auto *t = qobject_cast<QTextEdit *>(champ))
        return t->document();
    return nullptr;
}

// Where the line goes under w: in the vertical layout holding it, directly
// or through the row (or grid) that holds it.
struct Place
{
    bool trouve = false;
    QBoxLayout *colonne = nullptr;
    int rang = -1;
};

Place placeSous(QLayout *l, QWidget *w)
{
    auto *boite = qobject_cast<QBoxLayout *>(l);
    const bool verticale =
        boite && (boite->direction() == QBoxLayout::TopToBottom || boite->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; l && i < l->count(); ++i) {
        QLayoutItem *item = l->itemAt(i);
        Place p;
        if (item->widget() == w)
            p.trouve = true;
        else if (item->layout())
            p = placeSous(item->layout(), w);
        if (!p.trouve)
            continue;
        if (p.colonne)
            return p;
        return verticale ? Place{.trouve = true, .colonne = boite, .rang = i + 1} : Place{.trouve = true};
    }
    return {};
}

} // namespace

int caracteres(const QString &texte)
{
    return int(texte.size() - std::count_if(texte.begin(), texte.end(), [](QChar c) { return c.isLowSurrogate(); }));
}

QString debutBorne(const QString &texte, int n)
{
    if (caracteres(texte) <= n)
        return texte;
    // Cut where a person sees two characters meet: an emoji, a flag or a
    // letter with its combining accent stays whole or is left out whole.
    QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, texte);
    qsizetype fin = 0;
    int compte = 0;
    for (qsizetype p = limites.toNextBoundary(); p > 0; p = limites.toNextBoundary()) {
        const int n2 = compte + caracteres(texte.mid(fin, p - fin));
        if (n2 > n)
            break;
        compte = n2;
        fin = p;
    }
    return texte.left(fin);
}

QString phraseCoupe(int laisses, int borne)
{
    return laisses == 1
        ? QStringLiteral("1 caractère laissé de côté : %1 caractères au plus.").arg(borne)
        : QStringLiteral("%1 caractères laissés de côté : %2 caractères au plus.").arg(laisses).arg(borne);
}

BorneTexte::BorneTexte(QWidget *champ, int borne) : QObject(champ), m_champ(champ), m_borne(borne)
{
    setObjectName(QStringLiteral("borneTexte"));
    m_avant = texte();
    m_plafond = std::max(m_borne, ui::caracteres(m_avant));
    if (auto *ligne = qobject_cast<QLineEdit *>(champ)) {
        // A QLineEdit's own bound counts UTF-16 units (an emoji is two):
        // taken away, the validator counts characters.
        ligne->setMaxLength(32767);
        auto *v = new Validateur(this);
        v->avant = m_avant;
        v->plafond = [this]() { return m_plafond; };
        v->signaler = [this](int laisses, const QString &garde) { coupeLigne(laisses, garde); };
        ligne->setValidator(v);
        connect(ligne, &QLineEdit::textChanged, this, [this, v](const QString &t) {
            v->avant = t;
            // The field's own answer to the gesture that was cut (the
            // capitals of a name, given back with setText) keeps the
            // notice. A text the program sets later takes it away; the
            // person's edits are seen below.
            if (t != m_texteCoupe && !m_dansGeste)
                m_avis.clear();
            montrer();
        });
        connect(ligne, &QLineEdit::textEdited, this, [this](const QString &t) {
            // An edit of the person's that left nothing out takes the
            // notice away (the text the cut kept is its own edit).
            if (t != m_texteCoupe) {
                m_avis.clear();
                m_dansGeste = false;
                montrer();
            }
        });
    } else if (QTextDocument *doc = documentDe(champ)) {
        connect(doc, &QTextDocument::contentsChanged, this, [this]() {
            if (m_enCoupe)
                return;
            const QString apres = texte();
            changement(m_avant, apres);
            m_avant = texte();
            montrer();
        });
    }
    montrer();
}

BorneTexte *BorneTexte::de(const QWidget *champ)
{
    return champ ? champ->findChild<BorneTexte *>(QStringLiteral("borneTexte"), Qt::FindDirectChildrenOnly) : nullptr;
}

QString BorneTexte::texte() const
{
    if (auto *ligne = qobject_cast<QLineEdit *>(m_champ.data()))
        return ligne->text();
    if (QTextDocument *doc = documentDe(m_champ))
        return doc->toPlainText();
    return {};
}

int BorneTexte::caracteres() const
{
    return ui::caracteres(texte());
}

QString BorneTexte::compteur() const
{
    const int n = caracteres();
    if (!m_avecCompteur || n * 10 < m_borne * 9)
        return {};
    return QStringLiteral("%1/%2").arg(n).arg(m_borne);
}

bool BorneTexte::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_champ && m_ligne) {
        if (e->type() == QEvent::HideToParent)
            m_ligne->hide();
        else if (e->type() == QEvent::ShowToParent)
            montrer();
        else if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            tenirHauteurs();
    } else if (o == m_texteAvis && e->type() == QEvent::Resize) {
        tenirHauteurs();
    } else if (o == m_dialogue && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) {
        tenirDialogue();
    }
    return QObject::eventFilter(o, e);
}

void BorneTexte::tenirHauteurs()
{
    // The field keeps the height of its text's line: a window or a row too
    // short for the sentence under it takes its room, never the field's.
    if (auto *ligne = qobject_cast<QLineEdit *>(m_champ.data())) {
        ligne->setMinimumHeight(ligne->minimumSizeHint().height());
    } else if (auto *cadre = qobject_cast<QFrame *>(m_champ.data()); cadre && documentDe(m_champ)) {
        const qreal marge = documentDe(m_champ)->documentMargin();
        cadre->setMinimumHeight(std::max(cadre->minimumHeight(),
            int(std::ceil(cadre->fontMetrics().lineSpacing() + 2 * marge)) + 2 * cadre->frameWidth()));
    }
    // A layout lets a wrapped label's lines go (its minimum is one line):
    // the sentence asks for the lines it takes at its width, so that a
    // dialog grows to show it whole, whatever its size.
    if (!m_texteAvis)
        return;
    // Measured, not asked of the label: its heightForWidth never goes below
    // the minimum set here, which would then only grow.
    int haut = 0;
    if (!m_texteAvis->text().isEmpty()) {
        const QMargins m = m_texteAvis->contentsMargins();
        const int largeur = std::max(1, m_texteAvis->width() - m.left() - m.right());
        haut = m_texteAvis->fontMetrics()
                   .boundingRect(QRect(0, 0, largeur, QWIDGETSIZE_MAX), Qt::TextWordWrap, m_texteAvis->text())
                   .height()
            + m.top() + m.bottom();
    }
    if (haut == m_texteAvis->minimumHeight())
        return;
    m_texteAvis->setMinimumHeight(haut);
    // The row holding it asks for as much, explicitly: the layouts above
    // count a widget's own minimum even where they size it by its width.
    if (m_ligne)
        m_ligne->setMinimumHeight(std::max(haut, m_texteCompteur ? m_texteCompteur->sizeHint().height() : 0));
    tenirDialogue();
}

void BorneTexte::tenirDialogue()
{
    // A window's minimum counts a wrapped text as one line: a dialog as
    // narrow as it goes would squash its fields under the lines its texts
    // take. Its minimum height is what its layout needs at its width.
    QWidget *d = m_dialogue;
    if (!d || !d->layout() || m_enTenue)
        return;
    m_enTenue = true;
    QLayout *l = d->layout();
    l->activate();
    const int besoin =
        std::max(l->totalMinimumSize().height(), l->hasHeightForWidth() ? l->totalHeightForWidth(d->width()) : 0);
    if (besoin != d->minimumHeight())
        d->setMinimumHeight(besoin);
    m_enTenue = false;
}

void BorneTexte::coupeLigne(int laisses, const QString &garde)
{
    m_avis = phraseCoupe(laisses, m_borne);
    m_texteCoupe = garde;
    // What the field does at once with the text kept (capitals set back
    // with setText) belongs to the same gesture: the end of this turn of
    // the event loop closes it.
    if (!m_dansGeste) {
        m_dansGeste = true;
        QMetaObject::invokeMethod(
            this, [this]() { m_dansGeste = false; }, Qt::QueuedConnection);
    }
    // Said even when what is kept is the text as it was (a key typed at
    // the bound): no change follows then.
    montrer();
    emit coupe(laisses);
}

void BorneTexte::changement(const QString &avant, const QString &apres)
{
    if (ui::caracteres(apres) <= m_plafond) {
        if (apres != avant && ui::caracteres(apres) < m_plafond)
            m_avis.clear();
        return;
    }
    const Difference d = difference(avant, apres);
    const QString ajout = apres.mid(d.debut, apres.size() - d.debut - d.fin);
    const int autour = ui::caracteres(apres) - ui::caracteres(ajout);
    int laisses = 0;
    if (autour > m_plafond) {
        const QString garde = debutBorne(apres, m_plafond);
        laisses = ui::caracteres(apres) - ui::caracteres(garde);
        remplacer(int(garde.size()), int(apres.size()), int(garde.size()));
    } else {
        const auto [garde, n] = garder(ajout, autour, m_plafond);
        laisses = n;
        remplacer(d.debut + int(garde.size()), d.debut + int(ajout.size()), d.debut + int(garde.size()));
    }
    m_avis = phraseCoupe(laisses, m_borne);
    emit coupe(laisses);
}

void BorneTexte::remplacer(int debut, int fin, int curseur)
{
    QTextDocument *doc = documentDe(m_champ);
    if (!doc || fin <= debut)
        return;
    m_enCoupe = true;
    QTextCursor c(doc);
    // Part of the change that put the text in: one undo takes back both.
    c.joinPreviousEditBlock();
    c.setPosition(debut);
    c.setPosition(fin, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.endEditBlock();
    c.setPosition(curseur);
    if (auto *p = qobject_cast<QPlainTextEdit *>(m_champ.data()))
        p->setTextCursor(c);
    else if (auto *t = qobject_cast<QTextEdit *>(m_champ.data()))
        t->setTextCursor(c);
    m_enCoupe = false;
}

void BorneTexte::montrer()
{
    const QString nombre = compteur();
    if (!m_ligne && nombre.isEmpty() && m_avis.isEmpty())
        return;
    placer();
    if (m_texteAvis) {
        m_texteAvis->setText(m_avis);
        m_texteAvis->setVisible(!m_avis.isEmpty());
        tenirHauteurs();
        m_texteCompteur->setText(nombre);
        m_texteCompteur->setVisible(!nombre.isEmpty());
        m_ligne->setVisible((!nombre.isEmpty() || !m_avis.isEmpty()) && m_champ && !m_champ->isHidden());
    }
    if (m_champ) {
        // Said to a screen reader and in the tooltip, also where the line
        // could not be laid out.
        const QString dit = m_avis.isEmpty() ? nombre : m_avis;
        m_champ->setAccessibleDescription(dit);
        m_champ->setToolTip(m_avis);
    }
}

void BorneTexte::placer()
{
    if (m_ligne || !m_champ || !m_champ->parentWidget())
        return;
    const Place place = placeSous(m_champ->parentWidget()->layout(), m_champ);
    if (!place.colonne)
        return;
    m_ligne = new QWidget(m_champ->parentWidget());
    m_ligne->setObjectName(QStringLiteral("ligneBorne"));
    auto *l = new QHBoxLayout(m_ligne);
    l->setContentsMargins(0, 0, 0, 0);
    m_texteAvis = new QLabel(m_ligne);
    m_texteAvis->setObjectName(QStringLiteral("avisBorne"));
    m_texteAvis->setTextFormat(Qt::PlainText);
    m_texteAvis->setWordWrap(true);
    // Small text on a page or a dialog, in either palette.
    teinter(m_texteAvis, theme::encreSurFond(theme::bord(), theme::beige()));
    l->addWidget(m_texteAvis, 1);
    m_texteCompteur = new QLabel(m_ligne);
    m_texteCompteur->setObjectName(QStringLiteral("compteurBorne"));
    m_texteCompteur->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_texteCompteur->setFont(police(0.8));
    teinter(m_texteCompteur, theme::gris());
    l->addWidget(m_texteCompteur, 0, Qt::AlignRight | Qt::AlignTop);
    place.colonne->insertWidget(place.rang, m_ligne);
    // The line follows the field: hidden with it.
    m_champ->installEventFilter(this);
    m_texteAvis->installEventFilter(this);
    if (auto *d = qobject_cast<QDialog *>(m_champ->window())) {
        m_dialogue = d;
        d->installEventFilter(this);
    }
}

BorneTexte *bornerChamp(QWidget *champ, std::string_view colonne)
{
    const std::optional<int> borne = bornes_textes::borneDe(colonne);
    return borne ? bornerChamp(champ, *borne) : nullptr;
}

BorneTexte *bornerChampDansCarte(QWidget *champ, std::string_view cle)
{
    return bornerChamp(champ, bornes_textes::borneEnProfondeur(cle));
}

BorneTexte *bornerChamp(QWidget *champ, int borne)
{
    if (!champ)
        return nullptr;
    if (BorneTexte *deja = BorneTexte::de(champ))
        delete deja;
    return new BorneTexte(champ, borne);
}

} // namespace ui
