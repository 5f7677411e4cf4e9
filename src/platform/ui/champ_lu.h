#pragma once
// A typed field read one way: the page gives the reading (the text → why it
// holds no value the field can take, or nothing), the field is read each
// time it is left and when the form's action reads it. A refused text stays
// as typed, framed red ("erreur"), its sentence in the line under the field
// ("raisonChamp"), in its tooltip and accessible description; typing again
// takes the frame away until the field is left. Nothing is ever blocked or
// changed key by key: the person sees what they typed and why it is not
// taken.
//
//     auto *lu = ui::lireChamp(champ, [devise, dec](const QString &t) {
//         return Montant::lireChamp(t, devise, dec, QStringLiteral("Indique le montant.")).refus;
//     });
//     form->addWidget(lu->avecRaison());
//     …
//     if (const QString r = ui::ChampLu::verifier({lu, autre}); !r.isEmpty()) { refuse with r; }
//     dialogue->definirVerification(ui::ChampLu::verificationDialogue({lu}));

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace ui {

class ChampLu : public QObject
{
    Q_OBJECT
public:
    using Lecture = std::function<QString(const QString &)>;
    ChampLu(QLineEdit *champ, Lecture lecture);

    QLineEdit *champ() const { return m_champ; }
    // Reads the text now and shows the outcome: the sentence, empty when
    // the text is taken.
    QString lire();
    // The sentence shown, empty while the field holds no refused text.
    QString refus() const { return m_refus; }
    // The field in a block with its refusal line under it: the block goes
    // in the form where the field would.
    QWidget *avecRaison();
    // The refusal line put under the field where it already stands (the
    // box layout that holds it), for a field a form has laid out already.
    // Returns this, so that lireChamp(…)->raisonSousLeChamp() reads on.
    ChampLu *raisonSousLeChamp();
    // The refusal line made for the caller to lay out, where the field
    // stands beside another (an amount beside its currency): the line goes
    // under the row.
    QLabel *ligneRaison(QWidget *parent);
    // Whether the field's refusal shows in a line of its own.
    bool raisonVisibleSousLeChamp() const { return bool(m_ligne); }
    // Reads every field; the first refusal's sentence (the field given the
    // focus), empty when all are taken. Null entries are passed over.
    static QString verifier(const QList<ChampLu *> &champs);
    // The check of a dialog over these fields (DialogueSaisie's
    // definirVerification): the dialog stays open while one is refused, and
    // its sentence is said once: under the field when it has its line (the
    // dialog's own refusal line left empty), else in the dialog's line.
    static std::function<std::optional<QString>()> verificationDialogue(QList<ChampLu *> champs);
    // The reading installed on champ, if any.
    static ChampLu *de(const QLineEdit *champ);

signals:
    // A text was refused, or the field holds no refused text any more.
    void refusChange();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void montrer(const QString &refus);
    QLabel *nouvelleLigne(QWidget *parent);

    QPointer<QLineEdit> m_champ;
    Lecture m_lecture;
    QString m_refus;
    QPointer<QLabel> m_ligne;
};

// Installs the reading on champ (owned by it) and returns it.
ChampLu *lireChamp(QLineEdit *champ, ChampLu::Lecture lecture);

} // namespace ui
