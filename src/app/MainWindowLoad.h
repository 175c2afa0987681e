#pragma once

class QQmlApplicationEngine;

// Loads the application's window (the component "Main" of the QML module "Velmor") into `engine`,
// which the application has already been given to. The window's creation is left to the engine:
// it is the engine's first root object, or there is none when the window could not be loaded.
void LoadMainWindow(QQmlApplicationEngine& engine);
