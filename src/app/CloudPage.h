#pragma once
// The cloud management page.

// Opens the configured cloud management address in the default browser.
void OpenCloudPage();
