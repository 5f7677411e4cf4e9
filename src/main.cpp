// The program's entry point. Everything else starts in lancerNuvra.
#include "core/ui/lancement.h"

int main(int argc, char **argv)
{
    return lancerNuvra(argc, argv);
}
