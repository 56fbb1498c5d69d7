#include "Commands.h"

int cli::RunText(Args)
{
    return UsageError();
}
