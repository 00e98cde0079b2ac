import QtQuick
import Zub.Auth

// The sign-up screen, "/signup".
Item {
    id: screen

    SignupController {
        id: controller
        objectName: "controller"
    }

    AuthPage {
        anchors.fill: parent
        controller: controller
        footerText: "Already have an account?"
        footerLinkText: "Sign in"
        footerRoute: "/login"

        AuthField {
            objectName: "nameField"
            messageObjectName: "nameMessage"
            placeholderText: "Name"
            message: controller.nameError
            onTextChanged: controller.name = text
            onAccepted: controller.submit()
            Component.onCompleted: input.forceActiveFocus()
        }

        AuthField {
            objectName: "emailField"
            messageObjectName: "emailMessage"
            placeholderText: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            message: controller.emailHint !== "" ? controller.emailHint : controller.emailError
            onTextChanged: controller.email = text
            onAccepted: controller.submit()
        }

        AuthField {
            objectName: "passwordField"
            messageObjectName: "passwordMessage"
            placeholderText: "Password"
            echoMode: TextInput.Password
            message: controller.passwordError
            hint: "min 8 characters"
            onTextChanged: controller.password = text
            onAccepted: controller.submit()
        }

        SubmitButton {
            objectName: "submitButton"
            busy: controller.busy
            label: "Create account"
            busyLabel: "Creating account..."
            onClicked: controller.submit()
        }
    }
}
