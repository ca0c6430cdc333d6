#pragma once
// For the start-up timing program: with the setting STARTUP_PROBE, the program writes
// "signIn" on standard output when the sign-in form first stands on screen and "home"
// when the home page first shows the shop, its user and the dashboard with figures. It
// ends itself after the point the setting names ("signIn" or "home").
namespace korvanto {

void installStartupProbe();

}  // namespace korvanto
