#pragma once
// Creating an organisation: closes with true once the backend created it.

#include "platform/ui/navigation.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CreationOrg : public ui::Page
{
    Q_OBJECT
public:
    explicit CreationOrg(QWidget *parent = nullptr);
    QCoro::Task<> creer();

private:
    QLineEdit *m_nom;
    QComboBox *m_type;
    QComboBox *m_pays;
    QLineEdit *m_devise;
    QPushButton *m_bouton;
};
