// The reference of the start benchmark: a bare Qt window of the program's
// default size, ended once it has painted, as the program is under
// NUVRA_MESURE_DEMARRAGE. It links the widget module only.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {
class FenetreNue : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_fini) {
            m_fini = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_fini = false;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    FenetreNue fenetre;
    fenetre.resize(1100, 720);
    fenetre.show();
    return application.exec();
}
