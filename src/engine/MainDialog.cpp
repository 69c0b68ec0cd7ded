#include "engine/Elements.h"

namespace fab {

void TXMainDialog::ApplyKey(const std::string&, int)
{
}

void TXMainDialog::ChangeState(const std::string&)
{
}

void TXMainDialog::ExecProgram(const std::string&)
{
}

void TXMainDialog::CloseMain()
{
}

void TXMainDialog::ToggleMaximize()
{
}

void TXMainDialog::Minimize()
{
}

void TXMainDialog::StartMove()
{
}

void TXMainDialog::StartResize()
{
}

void TXMainDialog::SetState(const std::string&)
{
}

void TXMainDialog::ShowAddressBook()
{
}

void TXMainDialog::ShowCalendar()
{
}

void TXMainDialog::ShowInternetCall()
{
}

void TXMainDialog::ShowMailClient()
{
}

void TXMainDialog::ShowNewsClient()
{
}

}
