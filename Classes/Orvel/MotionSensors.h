#pragma once

// The motion sensors' switches the process entry and the application
// delegate use: the gyroscope stays off until scripts ask for it, and the
// sensors stop with the delegate.
void ClearGyroStartFlag();
void OrvelStopMotionSensors();
